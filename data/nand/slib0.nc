(Starter library: the program ends and the repeat that M2, M30 and M47 call.)
(M2 and M30 run O10002 and O10030; their own M99 would return into the)
(finished program, so they hand over to O8002 and O8030, whose M99 ends the run.)
(A program's end counts one piece: the total in parameter 201 [#701] and)
(the job's pieces in parameter 202 [#702]; then #1506=30 logs the end line)
(with the run time and the pieces. A preview run skips these writes.)
(M47 runs O10047: one piece, #1506=47 restarts the run timer and closes the)
(job when parameter 203 is reached; its M99 restarts the run file.)
O10002
M98 P8002
M99
O10030
M98 P8030
M99
O8002
#701=#701+1
#702=#702+1
#1506=30
M99
O8030
#701=#701+1
#702=#702+1
#1506=30
M99
O10047
#701=#701+1
#702=#702+1
#1506=47
M99
