(differs: plus-sign)
G90 G21 G17
G0 X+10. Y+5. Z+10.
M30
