(Starter library: the program ends and the repeat that M2, M30 and M47 call.)
(M2 and M30 run O10002 and O10030; their own M99 would return into the)
(finished program, so they hand over to O8002 and O8030, whose M99 ends the run.)
(M47 runs O10047; its M99 restarts the run file from its first line.)
O10002
M98 P8002
M99
O10030
M98 P8030
M99
O8002
M99
O8030
M99
O10047
M99
