import pytest

from bbs_fixture import Bbs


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
