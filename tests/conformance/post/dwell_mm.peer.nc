(The peer's G4 P is seconds; here P is milliseconds: P1500 is P1.5 there)
G90 G21 G17
G0 X10. Y10. Z5.
G1 Z-1. F200.
G4 P1.5
G0 Z5.
M30
