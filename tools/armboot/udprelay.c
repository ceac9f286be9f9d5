/*
 * Discovery datagrams into the guest and their answers back: QEMU's
 * user-mode network, restricted so that nothing leaves the PC, drops every
 * UDP datagram the guest sends (but its own DHCP and TFTP), so a UDP
 * forward would carry the PC's request in and never the answer out.  Each
 * TCP client of PORT sends datagrams as a 16-bit little-endian length and
 * the bytes; each goes to the instrument at 127.0.0.1:TO as a datagram from
 * a socket of its own, and the answer that comes within ANSWER_MS comes
 * back the same way (length 0: none).  A static program of the guest image.
 *
 *   udprelay PORT TO
 */
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#define ANSWER_MS 2000

static int get(int s, unsigned char *p, size_t n)
{
	while (n > 0) {
		ssize_t r = read(s, p, n);

		if (r < 0 && errno == EINTR)
			continue;
		if (r <= 0)
			return -1;
		p += r;
		n -= (size_t)r;
	}
	return 0;
}

/* one datagram to the instrument; its answer's length in buf, 0 for none */
static size_t ask(unsigned short to, unsigned char *buf, size_t n, size_t size)
{
	struct sockaddr_in a = { .sin_family = AF_INET, .sin_port = htons(to) };
	struct pollfd p = { .events = POLLIN };
	ssize_t got = 0;

	a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	p.fd = socket(AF_INET, SOCK_DGRAM, 0);
	if (p.fd < 0)
		return 0;
	if (sendto(p.fd, buf, n, 0, (struct sockaddr *)&a, sizeof(a)) == (ssize_t)n &&
	    poll(&p, 1, ANSWER_MS) > 0)
		got = recv(p.fd, buf, size, 0);
	close(p.fd);
	return got > 0 ? (size_t)got : 0;
}

static void serve(int c, unsigned short to)
{
	unsigned char head[2], buf[65536];

	while (get(c, head, 2) == 0) {
		size_t n = head[0] | head[1] << 8;

		if (get(c, buf, n))
			return;
		n = ask(to, buf, n, sizeof(buf) - 1);
		head[0] = n & 0xff;
		head[1] = (n >> 8) & 0xff;
		if (write(c, head, 2) != 2 || (n && write(c, buf, n) != (ssize_t)n))
			return;
	}
}

int main(int argc, char **argv)
{
	struct sockaddr_in a = { .sin_family = AF_INET };
	int one = 1, ls;

	if (argc != 3) {
		fprintf(stderr, "usage: udprelay PORT TO\n");
		return 2;
	}
	signal(SIGCHLD, SIG_IGN);	/* no zombies */
	signal(SIGPIPE, SIG_IGN);
	a.sin_port = htons((unsigned short)atoi(argv[1]));
	a.sin_addr.s_addr = htonl(INADDR_ANY);
	ls = socket(AF_INET, SOCK_STREAM, 0);
	if (ls < 0 || setsockopt(ls, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one)) ||
	    bind(ls, (struct sockaddr *)&a, sizeof(a)) != 0 || listen(ls, 8) != 0) {
		perror("udprelay: listen");
		return 1;
	}
	for (;;) {
		int c = accept(ls, NULL, NULL);

		if (c < 0)
			continue;
		if (fork() == 0) {
			close(ls);
			serve(c, (unsigned short)atoi(argv[2]));
			_exit(0);
		}
		close(c);
	}
}
