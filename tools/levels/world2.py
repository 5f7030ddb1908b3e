"""World 2 (levels 17 to 32); called by make_levels.py."""
from make_levels import *  # noqa: F401,F403  the level pieces and geometry helpers


def build_levels():
    return []
