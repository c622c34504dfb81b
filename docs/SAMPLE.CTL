; SAMPLE.CTL - sample configuration for Quorlix v0.02
; Copy it to QUORLIX.CTL beside the programs (QUORLIX.COM,
; QUORLIX2.EXE, QUORLIXW.EXE) and edit the copy; updates ship
; only SAMPLE.CTL.
;
; Comment lines begin with ";", "%", ":" or a blank.  An entry line
; begins in the first column:
;   <domain> <outbound base directory> <default zone>
;
; The default zone is the zone that the outbound base holds itself,
; as binkd's domain line names it ("domain fidonet ... 2").  Its
; nodes, and addresses without a zone, are polled in the base; every
; other zone in the base with the zone as a hexadecimal extension:
; 1:105/42@fidonet in C:\MAIL\OUTBOUND.001.
;
; First entry: the primary network, for addresses without a domain
; unless their zone is another entry's default zone.
fidonet   C:\MAIL\OUTBOUND  2
;
; 21:1/100@othernet is polled in C:\MAIL\OTHERNET, 22:1/1@othernet
; in C:\MAIL\OTHERNET.016.  Quorlix makes the outbound directory,
; but its parent (C:\MAIL) must exist.  For DOS, keep the last part
; of the base to 8 characters without a dot.
othernet  C:\MAIL\OTHERNET  21
