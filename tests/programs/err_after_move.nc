%
(An error right after the first move was queued: the run stops before the)
(streaming thread has begun it, so the move is dropped and the stop must)
(still end the run.)
G90 G1 X2 F3000
#51 = 4 / 0
#52 = 1
