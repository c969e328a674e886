import os
import sys

import pytest

sys.path.insert(0, os.path.dirname(__file__))

from bbs_fixture import Bbs  # noqa: E402


@pytest.fixture
def make_bbs():
    made = []

    def make(**options):
        bbs = Bbs(**options)
        made.append(bbs)
        return bbs

    yield make
    for bbs in made:
        bbs.cleanup()
