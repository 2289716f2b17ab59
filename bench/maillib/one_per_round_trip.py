"""The plain clients the library is measured against: the same check (POP3: STAT, UIDL, the header
of every message; IMAP: the unseen messages of INBOX and the header of each) with one command per
round trip and nothing remembered between checks."""

import imaplib
import poplib
import ssl
import sys
import time


def check(host, port, user, password, ca_file=None):
    start = time.perf_counter()
    pop = poplib.POP3(host, port, timeout=60)
    if ca_file:
        pop.stls(ssl.create_default_context(cafile=ca_file))
    pop.user(user)
    pop.pass_(password)
    count = pop.stat()[0]
    pop.uidl()
    for number in range(1, count + 1):
        pop.top(number, 0)
    pop.quit()
    return count, time.perf_counter() - start


def check_imap(host, port, user, password, ca_file=None):
    start = time.perf_counter()
    imap = imaplib.IMAP4(host, port, timeout=60)
    if ca_file:
        imap.starttls(ssl.create_default_context(cafile=ca_file))
    imap.login(user, password)
    imap.select("INBOX", readonly=True)
    uids = imap.uid("SEARCH", "UNSEEN")[1][0].split()
    for uid in uids:
        imap.uid("FETCH", uid, "(BODY.PEEK[HEADER.FIELDS (FROM SENDER SUBJECT)])")
    imap.logout()
    return len(uids), time.perf_counter() - start


if __name__ == "__main__":
    count, seconds = check(sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], *sys.argv[5:6])
    print("%d messages in %.3f s" % (count, seconds))
