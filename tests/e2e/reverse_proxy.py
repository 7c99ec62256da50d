"""nginx as the reverse proxy in front of a backend, as most HTTPS back ends run: started on a
loopback port with a private configuration, prefix and temporary folders, stopped afterwards."""
import grp
import os
import pwd
import shutil
import signal
import socket
import subprocess

from sonvella_driver import wait_for

CONFIG = """daemon off;
%(user)s
worker_processes 1;
pid %(folder)s/nginx.pid;
error_log %(folder)s/error.log info;

events {
    worker_connections 64;
}

http {
    access_log %(folder)s/access.log;
    client_body_temp_path %(folder)s/client_body;
    proxy_temp_path %(folder)s/proxy;
    fastcgi_temp_path %(folder)s/fastcgi;
    uwsgi_temp_path %(folder)s/uwsgi;
    scgi_temp_path %(folder)s/scgi;

    server {
        listen 127.0.0.1:%(port)d;

        location / {
            proxy_pass http://127.0.0.1:%(backend_port)d;
            proxy_http_version 1.1;
            # nginx's default: the upstream's own address as Host, which a backend that answers
            # only for its own address accepts.
            proxy_set_header Host $proxy_host;
        }
    }
}
"""


def free_loopback_port():
    """A loopback port that nothing listened on a moment ago."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def accepts_connections(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1):
            return True
    except OSError:
        return False


class NGINX_T:
    """nginx listening on 127.0.0.1:`port`, passing every request to 127.0.0.1:`backend_port`.
    Everything it writes (configuration, pid, logs, temporary files) stays in `folder`."""

    def __init__(self, folder, port, backend_port):
        self.folder = os.path.join(folder, "nginx")
        os.makedirs(self.folder)
        self.port = port
        # Started by root, nginx hands requests to workers of another user, who could not use
        # the private temporary folders: they run as the user who started it.
        user = ""
        if os.geteuid() == 0:
            user = "user %s %s;" % (pwd.getpwuid(os.geteuid()).pw_name, grp.getgrgid(os.getegid()).gr_name)
        config = os.path.join(self.folder, "nginx.conf")
        with open(config, "w") as f:
            f.write(CONFIG % {"folder": self.folder, "port": port, "backend_port": backend_port, "user": user})

        nginx = shutil.which("nginx") or "/usr/sbin/nginx"
        self.process = subprocess.Popen([nginx, "-p", self.folder, "-c", config, "-e", self.error_log_path],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
        try:
            wait_for(lambda: self.process.poll() is not None or accepts_connections(port), what="nginx on port %d" % port)
            if self.process.poll() is not None:
                raise RuntimeError("nginx exited with code %d: %s" % (self.process.returncode, self.errors()))
        except Exception:
            self.close()
            raise

    @property
    def error_log_path(self):
        return os.path.join(self.folder, "error.log")

    def errors(self):
        try:
            with open(self.error_log_path, encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def access_lines(self):
        """The access log's lines: one per request nginx answered."""
        try:
            with open(os.path.join(self.folder, "access.log"), encoding="utf-8", errors="replace") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def close(self):
        """Stops nginx (quitting gracefully first) and waits for it."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGQUIT)
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
