"""The interactive program when luck runs out: a first start ended by a signal, outside names with control
characters in the ERROR box."""
import os
import signal

from bbs_fixture import read_table
from interactive_program import quillon, wait_for_menu  # noqa: F401  (quillon is a fixture)


def test_a_first_start_ended_by_sighup_leaves_settings_that_the_next_start_reads(make_bbs, quillon):
    bbs = make_bbs()
    os.unlink(os.path.join(bbs.prog, "CTL", "_GSET.DBF"))
    p = quillon(bbs)
    wait_for_menu(p)
    os.kill(p.program_pid(), signal.SIGHUP)              # the window closed, the connection dropped
    p.exit_status()

    config = read_table(os.path.join(bbs.prog, "CTL", "_GSET.DBF"))
    assert [(c["REVISION"], c["VELSETPATH"], c["TICAREA"]) for c in config] == [(1.0, "", "")]
    result = bbs.run("/S")
    # The settings are read; only the home directory is still to be set.
    assert result.returncode == 1
    assert result.stderr.startswith(b"\r\nNo BBS home directory is configured")


def test_an_outside_name_in_the_error_box_shows_its_control_characters(make_bbs, quillon):
    bbs = make_bbs()
    bbs.tnames[0]["DISKNAME"] = "M\x1b[7mX"              # the DEFAULT area's disk, on no disk record
    bbs.write_control_tables()
    p = quillon(bbs)
    wait_for_menu(p)
    p.send("2")
    p.wait_for_text("Press any key...")
    rows, _ = p.wait_stable()
    assert "\u2551 M^[[7mX: diskname not found in _DNAMES.\u2551" in "\n".join(rows), "\n".join(rows)
    assert b"\x1b[7mX" not in p.raw_output()
