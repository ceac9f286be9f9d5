/*
 * hl_dev: the instrument's side of the hostlink node, driven by hl_host.
 *
 * Usage: hl_dev NODE.  Reads commands from stdin, one a line, "ID OP ARGS",
 * and runs each in its own thread so that a blocked read does not hold up
 * the next command.  Each answers one line "ID ret=R errno=E ms=T ...".
 *
 *   open | close | open2 (a second open, closed again at once)
 *   read N | readloop N (again while 0 comes back) | alarmread N MS
 *   write N (the counted pattern) | streamin TOTAL | streamout CYCLES
 *   blocked (waits until a thread sleeps in a read of the node)
 */
#define _GNU_SOURCE
#include <errno.h>
#include <stdarg.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <dirent.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include "hl_common.h"

static const char *node;
static int fd = -1;
static pthread_mutex_t out_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_mutex_t run_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t run_done = PTHREAD_COND_INITIALIZER;
static int running;

struct job {
	char id[32];
	char op[32];
	long a;
	long b;
};

static void reply(const struct job *j, const char *fmt, ...)
	__attribute__((format(printf, 2, 3)));

static void reply(const struct job *j, const char *fmt, ...)
{
	va_list ap;

	pthread_mutex_lock(&out_lock);
	printf("%s ", j->id);
	va_start(ap, fmt);
	vprintf(fmt, ap);
	va_end(ap);
	printf("\n");
	fflush(stdout);
	pthread_mutex_unlock(&out_lock);
}

static void on_alarm(int sig)
{
	(void)sig;
}

static void do_read(const struct job *j, int loop)
{
	unsigned char *buf = malloc(j->a ? j->a : 1);
	long t0 = hl_now_ms();
	int tries = 0;
	ssize_t n;
	int err;

	do {
		n = read(fd, buf, j->a);
		err = n < 0 ? errno : 0;
		tries++;
	} while (loop && n == 0 && tries < 40);
	reply(j, "ret=%zd errno=%d ms=%ld tries=%d hash=%08x", n, err,
	      hl_now_ms() - t0, tries, hl_hash(buf, n > 0 ? n : 0));
	free(buf);
}

static void do_alarmread(const struct job *j)
{
	struct sigaction sa;
	struct itimerval it;
	sigset_t set;

	memset(&sa, 0, sizeof(sa));
	sa.sa_handler = on_alarm;	/* no SA_RESTART */
	sigaction(SIGALRM, &sa, NULL);
	sigemptyset(&set);
	sigaddset(&set, SIGALRM);
	pthread_sigmask(SIG_UNBLOCK, &set, NULL);
	memset(&it, 0, sizeof(it));
	it.it_value.tv_sec = j->b / 1000;
	it.it_value.tv_usec = (j->b % 1000) * 1000;
	setitimer(ITIMER_REAL, &it, NULL);
	do_read(j, 0);
	pthread_sigmask(SIG_BLOCK, &set, NULL);
}

static void do_write(const struct job *j)
{
	unsigned char *buf = malloc(j->a ? j->a : 1);
	long t0;
	ssize_t n;

	hl_pattern(buf, j->a, 0);
	t0 = hl_now_ms();
	n = write(fd, buf, j->a);
	reply(j, "ret=%zd errno=%d ms=%ld", n, n < 0 ? errno : 0,
	      hl_now_ms() - t0);
	free(buf);
}

/* 512-byte reads of the counted stream, checked byte by byte */
static void do_streamin(const struct job *j)
{
	unsigned char buf[HL_FRAME];
	long t0 = hl_now_ms();
	long total = 0;
	long bad = -1;
	ssize_t n = 0;
	int err = 0;

	while (total < j->a) {
		n = read(fd, buf, sizeof(buf));
		if (n <= 0) {
			err = n < 0 ? errno : 0;
			break;
		}
		if (bad < 0)
			bad = hl_check(buf, n, total);
		total += n;
	}
	reply(j, "ret=%ld errno=%d ms=%ld last=%zd bad=%ld", total, err,
	      hl_now_ms() - t0, n, bad);
}

static void do_streamout(const struct job *j)
{
	unsigned char buf[HL_PIECE];
	long t0 = hl_now_ms();
	long total = 0;
	ssize_t n = 0;
	int err = 0;
	long c;
	int i;

	for (c = 0; c < j->a && !err; c++) {
		for (i = 0; i < HL_CYCLE_PIECES; i++) {
			hl_pattern(buf, hl_cycle[i], total);
			n = write(fd, buf, hl_cycle[i]);
			if (n != hl_cycle[i]) {
				err = n < 0 ? errno : 0;
				break;
			}
			total += n;
		}
	}
	reply(j, "ret=%ld errno=%d ms=%ld last=%zd", total, err,
	      hl_now_ms() - t0, n);
}

/* a thread sleeping in read(2) on the node: its syscall line starts "NR FD" */
static int reader_sleeps(void)
{
	char path[300], text[128];
	struct dirent *e;
	DIR *d = opendir("/proc/self/task");
	int found = 0;
	long nr, f;
	FILE *in;

	while (d && !found && (e = readdir(d))) {
		if (e->d_name[0] == '.')
			continue;
		snprintf(path, sizeof(path), "/proc/self/task/%s/syscall",
			 e->d_name);
		in = fopen(path, "r");
		if (!in)
			continue;
		if (fgets(text, sizeof(text), in) &&
		    sscanf(text, "%ld %li", &nr, &f) == 2)
			found = nr == SYS_read && f == fd;
		fclose(in);
	}
	if (d)
		closedir(d);
	return found;
}

/* a fixed sleep loses the race to a slow guest; this waits for the read */
static void do_blocked(const struct job *j)
{
	long t0 = hl_now_ms();
	struct timespec tick = { 0, 10 * 1000000L };
	int found;

	while (!(found = reader_sleeps()) && hl_now_ms() - t0 < 10000)
		nanosleep(&tick, NULL);
	reply(j, "ret=%d errno=%d ms=%ld", found ? 0 : -1,
	      found ? 0 : ETIMEDOUT, hl_now_ms() - t0);
}

static void run(const struct job *j)
{
	int f;

	if (!strcmp(j->op, "open")) {
		fd = open(node, O_RDWR);
		reply(j, "ret=%d errno=%d", fd < 0 ? -1 : 0, fd < 0 ? errno : 0);
	} else if (!strcmp(j->op, "open2")) {
		f = open(node, O_RDWR);
		reply(j, "ret=%d errno=%d", f < 0 ? -1 : 0, f < 0 ? errno : 0);
		if (f >= 0)
			close(f);
	} else if (!strcmp(j->op, "close")) {
		f = close(fd);
		fd = -1;
		reply(j, "ret=%d errno=%d", f, f < 0 ? errno : 0);
	} else if (!strcmp(j->op, "read")) {
		do_read(j, 0);
	} else if (!strcmp(j->op, "readloop")) {
		do_read(j, 1);
	} else if (!strcmp(j->op, "alarmread")) {
		do_alarmread(j);
	} else if (!strcmp(j->op, "blocked")) {
		do_blocked(j);
	} else if (!strcmp(j->op, "write")) {
		do_write(j);
	} else if (!strcmp(j->op, "streamin")) {
		do_streamin(j);
	} else if (!strcmp(j->op, "streamout")) {
		do_streamout(j);
	} else {
		reply(j, "ret=-1 errno=%d unknown=%s", EINVAL, j->op);
	}
}

static void *worker(void *arg)
{
	struct job *j = arg;

	run(j);
	free(j);
	pthread_mutex_lock(&run_lock);
	running--;
	pthread_cond_signal(&run_done);
	pthread_mutex_unlock(&run_lock);
	return NULL;
}

int main(int argc, char **argv)
{
	char line[256];
	pthread_t t;
	sigset_t set;

	if (argc != 2) {
		fprintf(stderr, "usage: hl_dev NODE\n");
		return 2;
	}
	node = argv[1];

	/* only the thread of an alarmread takes SIGALRM */
	sigemptyset(&set);
	sigaddset(&set, SIGALRM);
	pthread_sigmask(SIG_BLOCK, &set, NULL);

	while (fgets(line, sizeof(line), stdin)) {
		struct job *j = calloc(1, sizeof(*j));

		if (sscanf(line, "%31s %31s %ld %ld", j->id, j->op, &j->a,
			   &j->b) < 2) {
			free(j);
			continue;
		}
		pthread_mutex_lock(&run_lock);
		running++;
		pthread_mutex_unlock(&run_lock);
		if (pthread_create(&t, NULL, worker, j)) {
			reply(j, "ret=-1 errno=%d", errno);
			free(j);
			pthread_mutex_lock(&run_lock);
			running--;
			pthread_mutex_unlock(&run_lock);
			continue;
		}
		pthread_detach(t);
	}

	pthread_mutex_lock(&run_lock);
	while (running)
		pthread_cond_wait(&run_done, &run_lock);
	pthread_mutex_unlock(&run_lock);
	return 0;
}
