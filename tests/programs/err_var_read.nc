%
(Reading a variable that does not exist is error 14.)
#50 = 1
#51 = #2600 + 1
#52 = 1
