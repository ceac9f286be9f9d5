/*
 * The PC's road into the guest's FPGA control socket: each TCP client of
 * PORT gets a connection of its own to the Unix socket PATH, and bytes pass
 * both ways until either side closes.  A static program of the guest image.
 *
 *   relay PORT PATH
 */
#include <errno.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "relaycommon.h"

static int connect_unix(const char *path)
{
	struct sockaddr_un a = { .sun_family = AF_UNIX };
	int fd;

	if (strlen(path) >= sizeof(a.sun_path))
		return -1;
	strcpy(a.sun_path, path);
	fd = socket(AF_UNIX, SOCK_STREAM, 0);
	if (fd >= 0 && connect(fd, (struct sockaddr *)&a, sizeof(a)) != 0) {
		close(fd);
		fd = -1;
	}
	return fd;
}

static void pump(int a, int b)
{
	struct pollfd p[2] = { { a, POLLIN, 0 }, { b, POLLIN, 0 } };
	/* a wave memory's dump is tens of MB: few system calls on the slow core */
	static char buf[1 << 16];

	for (;;) {
		int i;

		if (poll(p, 2, -1) < 0) {
			if (errno == EINTR)
				continue;
			return;
		}
		for (i = 0; i < 2; i++) {
			ssize_t n;

			if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR)))
				continue;
			n = read(p[i].fd, buf, sizeof(buf));
			if (n <= 0 || relay_put(p[1 - i].fd, buf, (size_t)n) != 0)
				return;
		}
	}
}

static void serve(int c, char **argv)
{
	int u = connect_unix(argv[2]);

	if (u >= 0)
		pump(c, u);
}

int main(int argc, char **argv)
{
	return relay_main(argc, argv, "relay", "PORT PATH", serve);
}
