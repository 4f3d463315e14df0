"""A loopback FTP server over pyftpdlib, on a port of its own choosing.

Usage: ftp_server.py FOLDER USER PASSWORD [REFUSED_NAME [drop]]
Prints "port N" once it listens. With REFUSED_NAME it answers 550 to storing
that file; with "drop" as well it starts the transfer of that file, then closes
the data connection and says nothing more, as a server that dies midway.
Logs like `python3 -m pyftpdlib` on standard error.
"""
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.log import config_logging
from pyftpdlib.servers import FTPServer


def main():
    folder, user, password = sys.argv[1:4]
    refused = sys.argv[4] if len(sys.argv) > 4 else None
    drop = sys.argv[5:6] == ["drop"]

    class RefusingHandler(FTPHandler):
        def ftp_APPE(self, file):
            if os.path.basename(file) == refused and drop:
                self.respond("150 File status okay. About to open data connection.")
                if self.data_channel is not None:
                    self.data_channel.close()
                return
            if os.path.basename(file) == refused:
                self.respond("550 Storing this file is not allowed.")
                return
            return super().ftp_APPE(file)

    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, folder, perm="elradfmwMT")
    RefusingHandler.authorizer = authorizer
    config_logging()
    # Port 0: the system picks a free one while binding, so no other test can take it meanwhile.
    server = FTPServer(("127.0.0.1", 0), RefusingHandler)
    print("port %d" % server.socket.getsockname()[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
