%
(Tool length offsets: G43 adds H's length along Z, the spindle's axis,)
(G44 subtracts it, G49 cancels; in G18 too the length is on Z, never Y.)
G90 G17 G49 G1 X0 Y0 Z0 F3000
G43 H1 Z0
X5
G43 H2 Z0
X10
G44 H1 Z0
X15
G49 Z0
X20
G18 G43 H1 Z0
X25
G49 Z0
G17 G43 H2 Z-20
