; Settings of the paging door of The Quiet Lighthouse.
; @DOOR\ stands for the door's own directory. Colour pairs and colour sets
; give the background first: a set is background, punctuation, digits,
; capitals, small letters, characters 128 and up. Quotes keep blanks.

[DEFINITIONS]
LOGFILE         = @DOOR\VELUNA.LOG
CHATPROGRAM     = INTERNAL        ; or an external chat command
LEAVEMSGAREA    = 1               ; 0: no message entry

; The reason for the page
INPUTANSI       = @DOOR\REASON
INPUTPOS        = 12,14
INPUTCLR        = 1,14,10,15,7,11
INPUTLENGTH     = 56
INPUTPATT       = ú
INPUTPATTCLR    = 1,8

; The page itself
PAGINGANSI      = @DOOR\PAGING
PAGEWINPOS      = 16,13
PAGEWINLENGTH   = 50
PAGEWINCHAR     = Û
PAGEWINCHARCLR  = 0,14
PAGETUNE        = @DOOR\PAGE.TUN
VIPTUNE         = @DOOR\VIP.TUN

; The menu when nobody answered
SELECTANSI      = @DOOR\SELECT
SELECTWINPOS    = 26,12
SELECTWINWIDTH  = 30
SELECTLBARCLR   = 1,14,14,15,15,15
SELECTNORMCLR   = 0,7,7,11,3,3
SELECTEMERGENCY = Emergency page
SELECTMSG2SYSOP = Leave the sysop a letter
SELECTQUIT      = Back to the BBS

; The emergency page
EMERGENCYANSI   = @DOOR\EMERGNCY
EMERGENCYPWD    = LANTERN
EMPWDINPUTPOS   = 31,13
EMPWDINPUTCLR   = 0,12,12,12,12,12
EMPWDINPUTLEN   = 20
EMPWDPATT       = ú
EMPWDPATTCLR    = 0,8
EMERGENCYTUNE   = @DOOR\EMERGNCY.TUN
EMPAGEDURATION  = 15
EMPWDFALSE      = That is not the password.

; Refusals
OVERTRYANSI     = @DOOR\OVERTRY
PAGEHOURSANSI   = @DOOR\PAGEHRS
PAGEHOURSPOS    = 42,9
PAGEHOURSCLR    = 0,14
[END]
