"""A loopback FTP server over pyftpdlib that refuses to store one file name.

Usage: ftp_server.py PORT FOLDER USER PASSWORD REFUSED_NAME [drop]
With "drop" it starts the transfer of that file, then closes the data
connection and says nothing more, as a server that dies midway.
Logs like `python3 -m pyftpdlib` on standard error.
"""
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.log import config_logging
from pyftpdlib.servers import FTPServer


def main():
    port, folder, user, password, refused = sys.argv[1:6]
    drop = sys.argv[6:7] == ["drop"]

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
    FTPServer(("127.0.0.1", int(port)), RefusingHandler).serve_forever()


if __name__ == "__main__":
    main()
