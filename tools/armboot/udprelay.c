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
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include "relaycommon.h"

#define ANSWER_MS 2000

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

static void serve(int c, char **argv)
{
	unsigned short to = (unsigned short)atoi(argv[2]);
	unsigned char head[2], buf[65536];

	while (relay_get(c, head, 2) == 0) {
		size_t n = head[0] | head[1] << 8;

		if (relay_get(c, buf, n))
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
	return relay_main(argc, argv, "udprelay", "PORT TO", serve);
}
