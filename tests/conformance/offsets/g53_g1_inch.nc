(G53 G1 with inch words: machine X-4 inch at the feed.)
G20 G90 G0 X1. Y1. Z0.2
G53 G1 X-4. F100
G0 Y2.
M30
