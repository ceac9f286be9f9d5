/*
 * What the guest's relays share: whole-buffer reads and writes, and a main
 * that listens on a TCP port and serves each client in a child of its own.
 */
#ifndef RELAYCOMMON_H
#define RELAYCOMMON_H

#include <errno.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

/* reads exactly n bytes; 0 on success, -1 on an error or the end of input */
static inline int relay_get(int fd, void *buf, size_t n)
{
	unsigned char *p = buf;

	while (n > 0) {
		ssize_t r = read(fd, p, n);

		if (r < 0 && errno == EINTR)
			continue;
		if (r <= 0)
			return -1;
		p += r;
		n -= (size_t)r;
	}
	return 0;
}

/* writes all of buf; 0 on success */
static inline int relay_put(int fd, const void *buf, size_t n)
{
	const unsigned char *p = buf;

	while (n > 0) {
		ssize_t w = write(fd, p, n);

		if (w < 0 && errno == EINTR)
			continue;
		if (w <= 0)
			return -1;
		p += w;
		n -= (size_t)w;
	}
	return 0;
}

/*
 * A relay's whole main: "usage: NAME ARGS" unless argv holds the words of
 * ARGS, the first of which is the TCP port; then each client is served by
 * serve(client, argv) in a child that exits when it returns.
 */
static inline int relay_main(int argc, char **argv, const char *name, const char *args,
			     void (*serve)(int c, char **argv))
{
	struct sockaddr_in a = { .sin_family = AF_INET };
	int one = 1, ls, words = 1;
	const char *s;

	for (s = args; *s; s++)
		words += *s == ' ';
	if (argc != 1 + words) {
		fprintf(stderr, "usage: %s %s\n", name, args);
		return 2;
	}
	signal(SIGCHLD, SIG_IGN);	/* no zombies */
	signal(SIGPIPE, SIG_IGN);
	a.sin_port = htons((unsigned short)atoi(argv[1]));
	a.sin_addr.s_addr = htonl(INADDR_ANY);
	ls = socket(AF_INET, SOCK_STREAM, 0);
	if (ls < 0 || setsockopt(ls, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one)) ||
	    bind(ls, (struct sockaddr *)&a, sizeof(a)) != 0 || listen(ls, 8) != 0) {
		fprintf(stderr, "%s: listen: %s\n", name, strerror(errno));
		return 1;
	}
	for (;;) {
		int c = accept(ls, NULL, NULL);

		if (c < 0)
			continue;
		if (fork() == 0) {
			close(ls);
			serve(c, argv);
			_exit(0);
		}
		close(c);
	}
}

#endif
