%
(#2500 and above do not exist: writing one is error 9.)
#50 = 1
#2500 = 3
#51 = 1
