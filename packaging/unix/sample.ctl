; sample.ctl - sample configuration for quorlix v@QUORLIX_VERSION@ (Unix)
; quorlix reads QUORLIX.CTL or quorlix.ctl beside its program file.  The
; Debian package and cmake --install make /etc/quorlix/quorlix.ctl (with
; cmake --install, quorlix/quorlix.ctl in the prefix's configuration
; folder) from this sample with its first entry active only, and a link
; to it beside the program.  From the archive, copy it to QUORLIX.CTL
; beside the program and edit the copy.  Updates ship only the sample.
; See quorlix(1).
;
; Comment lines begin with ";", "%", ":" or a blank.  An entry line
; begins in the first column:
;   <domain> <outbound base directory> <default zone>
; The base is used exactly as written: Unix names are case-sensitive.
;
; The default zone is the one the outbound base holds itself, as in
; binkd's domain line ("domain fidonet /var/spool/ftn/outb 2", as
; Debian's binkd has it).  Its nodes, and addresses without a zone, are
; polled in the base; every other zone in the base with the zone as a
; hexadecimal extension: 1:105/42@fidonet in /var/spool/ftn/outb.001,
; where binkd looks for zone 1.
;
; First entry: the primary network, for addresses without a domain
; unless their zone is another entry's default zone.
fidonet   /var/spool/ftn/outb      2
;
; Another network, with its own outbound and binkd's line
; "domain othernet /var/spool/ftn/othernet 21": 21:1/100@othernet is
; polled in /var/spool/ftn/othernet, 22:1/1@othernet in
; /var/spool/ftn/othernet.016.  Quorlix makes the outbound directory,
; but its parent (/var/spool/ftn) must exist.
othernet  /var/spool/ftn/othernet  21
