/*
 * Prints the dry run's start and end notes; model_ takes the current file services before files_
 * redirects them to it.
 */
#include "shell/dry_run.h"

#include <iostream>

DryRun::DryRun() : model_(fileServices()), files_(model_), tables_(model_)
{
    std::cout << "DRY RUN: nothing will be changed; the sort runs in memory over what is on the disk." << std::endl;
}

DryRun::~DryRun()
{
    std::cout << "DRY RUN: nothing was changed." << std::endl;
}
