/*
 * hl_host: the PC's side of the hostlink device, through usbfs.
 *
 * Usage: hl_host PHASE VID NODE SERIAL HL_DEV
 *   PHASE  hs (everything at high speed), fs (full speed), serial (string 3
 *          of a 31-character serial), enum (enumeration only)
 *
 * Runs hl_dev on NODE for the instrument's side and prints "ok NAME" or
 * "not ok NAME: detail" per case, the descriptors read in hex and the
 * throughput each way.  Exits 1 when a case failed.
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <linux/usbdevice_fs.h>

#include "hl_common.h"

/* At 250 ticks a second one tick is 4 ms, so the slack below comes to 48 ms: a 500 ms wait is
   accepted from 452 ms and a 200 ms wait from 152 ms. */
#define GUEST_TICK_MS	4	/* HZ 250 */
/* a wait of n ticks may end a tick early, and an emulated guest on a loaded
 * host catches up the ticks it lost at once: its clock and its ticks were
 * seen 21 ms apart at load 36 on 8 cores */
#define GUEST_SLACK_MS	(12 * GUEST_TICK_MS)
/* Both limits are milliseconds handed to usbfs with each transfer, so a transfer the other side
   does not serve comes back as an error instead of hanging the run. */
#define CTRL_TIMEOUT_MS	3000
#define BULK_TIMEOUT_MS	3000

static unsigned int vid;
static const char *node;
static const char *serial;
/* Counted up in not_ok() and turned into the exit status at the end of main(), so a failed case
   does not stop the cases after it. */
static int failures;

/*-------------------------------------------------------------------------*/

static void ok(const char *name)
{
	printf("ok %s\n", name);
	fflush(stdout);
}

static void not_ok(const char *name, const char *fmt, ...)
	__attribute__((format(printf, 2, 3)));

static void not_ok(const char *name, const char *fmt, ...)
{
	va_list ap;

	printf("not ok %s: ", name);
	va_start(ap, fmt);
	vprintf(fmt, ap);
	va_end(ap);
	printf("\n");
	fflush(stdout);
	failures++;
}

/* The condition is evaluated once, and the detail arguments are evaluated when it is false. The
   do/while (0) makes the macro one statement, so it can stand in an unbraced if. */
#define CHECK(name, cond, ...)			\
	do {					\
		if (cond)			\
			ok(name);		\
		else				\
			not_ok(name, __VA_ARGS__); \
	} while (0)

static void hex(const char *name, const unsigned char *buf, int len)
{
	int i;

	printf("desc %s (%d):", name, len);
	for (i = 0; i < len; i++)
		printf(" %02x", buf[i]);
	printf("\n");
}

static void msleep(long ms)
{
	struct timespec ts = { ms / 1000, (ms % 1000) * 1000000L };

	nanosleep(&ts, NULL);
}

/* Reads at most size - 1 bytes in one go, terminates them and strips trailing newlines and spaces,
   so that callers can compare with strcmp(). On failure buf keeps its old content, so a caller
   that ignores the result must preset it. */
static int read_text(const char *path, char *buf, size_t size)
{
	ssize_t n;
	int f;

	f = open(path, O_RDONLY);
	if (f < 0)
		return -1;
	n = read(f, buf, size - 1);
	close(f);
	if (n < 0)
		return -1;
	buf[n] = 0;
	while (n > 0 && (buf[n - 1] == '\n' || buf[n - 1] == ' '))
		buf[--n] = 0;
	return 0;
}

/* Returns 0 or a negative errno. The errno is taken before close(), which could overwrite it. */
static int write_text(const char *path, const char *text)
{
	ssize_t n;
	int f;

	f = open(path, O_WRONLY);
	if (f < 0)
		return -errno;
	n = write(f, text, strlen(text));
	n = n < 0 ? -errno : 0;
	close(f);
	return n;
}

/*-------------------------------------------------------------------------*/
/* the device, through sysfs and usbfs */

struct usbdev {
	/* Filled in by find_device(); usb_open(), set_config() and cable_cycle() build their paths
	   from it, so find_device() must have succeeded before any of them runs. */
	char sys[300];		/* /sys/bus/usb/devices/1-1 */
	int fd;
	unsigned char in_ep;
	unsigned char out_ep;
};

static struct usbdev dev = { .fd = -1 };

static int sys_attr(const char *dir, const char *attr, char *buf, size_t size)
{
	char path[400];

	snprintf(path, sizeof(path), "%s/%s", dir, attr);
	return read_text(path, buf, size);
}

/* the device with idProduct 1234, configured with value `config` */
static int find_device(int config, long wait_ms)
{
	long end = hl_now_ms() + wait_ms;
	char val[64], path[300];
	struct dirent *e;
	DIR *d;

	/* The time is tested after the scan, so the directory is searched at least once whatever
	   wait_ms is. Otherwise it is searched again about every 50 ms until the deadline. */
	do {
		d = opendir("/sys/bus/usb/devices");
		while (d && (e = readdir(d))) {
			snprintf(path, sizeof(path), "/sys/bus/usb/devices/%s",
				 e->d_name);
			/* Entries without the attribute, such as the interfaces of a device, fail the read and
			   are passed over here. */
			if (sys_attr(path, "idProduct", val, sizeof(val)) ||
			    strcmp(val, "1234"))
				continue;
			/* An unconfigured device has no number in this attribute, so atoi() gives 0 and a
			   search for configuration 1 keeps waiting until usbcore has configured it. */
			if (sys_attr(path, "bConfigurationValue", val,
				     sizeof(val)) || atoi(val) != config)
				continue;
			snprintf(dev.sys, sizeof(dev.sys), "%s", path);
			closedir(d);
			return 0;
		}
		if (d)
			closedir(d);
		msleep(50);
	} while (hl_now_ms() < end);
	return -1;
}

/* Bus and device number are read afresh on each call, because a device that is enumerated again
   gets a new number. Bus 1, device 5 becomes /dev/bus/usb/001/005. An fd left from before is
   closed first. */
static int usb_open(void)
{
	char bus[16], num[16], path[64];

	if (dev.fd >= 0)
		close(dev.fd);
	dev.fd = -1;
	if (sys_attr(dev.sys, "busnum", bus, sizeof(bus)) ||
	    sys_attr(dev.sys, "devnum", num, sizeof(num)))
		return -1;
	snprintf(path, sizeof(path), "/dev/bus/usb/%03d/%03d", atoi(bus),
		 atoi(num));
	dev.fd = open(path, O_RDWR);
	return dev.fd < 0 ? -1 : 0;
}

/* Returns the bytes moved in the data stage or a negative errno. Bit 7 of type sets the direction,
   and a request the device stalls comes back as -EPIPE, which requests() counts on. */
static int ctrl(int type, int request, int value, int index,
		unsigned char *buf, int len)
{
	struct usbdevfs_ctrltransfer c = {
		.bRequestType = type,
		.bRequest = request,
		.wValue = value,
		.wIndex = index,
		.wLength = len,
		.timeout = CTRL_TIMEOUT_MS,
		.data = buf,
	};
	int r = ioctl(dev.fd, USBDEVFS_CONTROL, &c);

	return r < 0 ? -errno : r;
}

/* Bit 7 of the endpoint address sets the direction. An IN transfer ends when len bytes have come
   or at a short packet, so the result can be less than len; errors are a negative errno. */
static int bulk(unsigned char ep, unsigned char *buf, int len, int timeout)
{
	struct usbdevfs_bulktransfer b = {
		.ep = ep,
		.len = len,
		.timeout = timeout,
		.data = buf,
	};
	int r = ioctl(dev.fd, USBDEVFS_BULK, &b);

	return r < 0 ? -errno : r;
}

/* The claim belongs to the open fd and to the current configuration, so it has to be made again
   after usb_open() and after each change of configuration. */
static int claim(void)
{
	unsigned int intf = 0;

	return ioctl(dev.fd, USBDEVFS_CLAIMINTERFACE, &intf) < 0 ? -errno : 0;
}

/* SET_CONFIGURATION through usbcore, so that it knows */
static int set_config(int value)
{
	char path[400], v[8];
	int r;

	snprintf(path, sizeof(path), "%s/bConfigurationValue", dev.sys);
	snprintf(v, sizeof(v), "%d", value);
	r = write_text(path, v);
	/* Value 0 leaves the device without interfaces, so there is nothing to claim. For any other
	   value the claim is renewed here, and callers can start bulk transfers at once. */
	if (r == 0 && value)
		r = claim();
	return r;
}

/* Works on the first controller listed in /sys/class/udc. With set given it writes that text and
   does not touch buf, which may then be NULL; otherwise it reads into buf. Returns -1 when no
   controller is listed. */
static int udc_attr(const char *attr, char *buf, size_t size, const char *set)
{
	char path[400];
	struct dirent *e;
	DIR *d = opendir("/sys/class/udc");
	int r = -1;

	while (d && (e = readdir(d))) {
		if (e->d_name[0] == '.')
			continue;
		snprintf(path, sizeof(path), "/sys/class/udc/%s/%s", e->d_name,
			 attr);
		r = set ? write_text(path, set) : read_text(path, buf, size);
		break;
	}
	if (d)
		closedir(d);
	return r;
}

/*-------------------------------------------------------------------------*/
/* hl_dev, the node's side */

static pid_t dev_pid;
static FILE *dev_in;
static int dev_out = -1;
/* Output of hl_dev that no dev_take() has claimed yet. Commands run in threads of their own, so
   answers can arrive in another order than the commands were sent, and a line for another id has
   to stay here until it is asked for. */
static char dev_buf[8192];
static size_t dev_len;
static int dev_seq;

static void dev_start(const char *prog)
{
	int in[2], out[2];

	if (pipe(in) || pipe(out)) {
		perror("pipe");
		exit(2);
	}
	dev_pid = fork();
	if (dev_pid == 0) {
		dup2(in[0], 0);
		dup2(out[1], 1);
		/* The child must not keep the write end of its own stdin, or it would never see end of
		   file there after the parent closes its end. */
		close(in[1]);
		close(out[0]);
		execl(prog, prog, node, (char *)NULL);
		/* _exit() does not flush stdio, so text the parent had buffered at the fork is not printed
		   a second time when the exec fails. */
		_exit(127);
	}
	/* With the parent's copy of the write end closed, a read of dev_out returns 0 once hl_dev is
	   gone, and dev_wait() gives up at once instead of using up its time. */
	close(in[0]);
	close(out[1]);
	dev_in = fdopen(in[1], "w");
	dev_out = out[0];
}

static void dev_stop(void)
{
	if (!dev_in)
		return;
	fclose(dev_in);
	dev_in = NULL;
	/* End of file on stdin alone is not enough: hl_dev waits for its running threads, and one of
	   them may be blocked in the node. The kill ends it in any case and waitpid() collects it. */
	kill(dev_pid, SIGKILL);
	waitpid(dev_pid, NULL, 0);
	close(dev_out);
}

/* sends a command; returns its id */
static int dev_send(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

/* Does not wait for the answer, so several commands can be under way at once; the id returned is
   what dev_wait() needs to find the right line. The flush is needed because hl_dev acts on whole
   lines as they arrive. */
static int dev_send(const char *fmt, ...)
{
	va_list ap;
	int id = ++dev_seq;

	fprintf(dev_in, "c%d ", id);
	va_start(ap, fmt);
	vfprintf(dev_in, fmt, ap);
	va_end(ap);
	fprintf(dev_in, "\n");
	fflush(dev_in);
	return id;
}

struct answer {
	long ret;
	long err;
	long ms;
	long tries;
	long bad;
	long last;
	unsigned long hash;
	int got;
};

/* The key is passed with its "=", and the number after its first occurrence is parsed in base 0. A
   key that the answer lacks gives dflt, since not every command reports every field. */
static long field(const char *line, const char *key, long dflt)
{
	const char *p = strstr(line, key);

	return p ? strtol(p + strlen(key), NULL, 0) : dflt;
}

/* takes the answer of command `id` out of what hl_dev printed */
static int dev_take(int id, struct answer *a)
{
	char tag[16];
	char *line = dev_buf, *nl;

	/* The space after the number belongs to the tag: without it "c1" would also match the answer
	   of c12. */
	snprintf(tag, sizeof(tag), "c%d ", id);
	while ((nl = memchr(line, '\n', dev_buf + dev_len - line))) {
		if (!strncmp(line, tag, strlen(tag))) {
			*nl = 0;
			a->ret = field(line, "ret=", -99);
			a->err = field(line, "errno=", 0);
			a->ms = field(line, "ms=", -1);
			a->tries = field(line, "tries=", 0);
			a->bad = field(line, "bad=", -1);
			a->last = field(line, "last=", 0);
			/* hl_dev prints the hash in hex without 0x, which field() would misread in base 0, so
			   it is parsed separately in base 16. */
			a->hash = strtoul(strstr(line, "hash=") ?
					  strstr(line, "hash=") + 5 : "0",
					  NULL, 16);
			a->got = 1;
			/* Closes the gap and keeps the lines on either side. With three lines of 20 bytes,
			   taking the second moves the third to offset 20 and dev_len drops from 60 to 40. */
			memmove(line, nl + 1, dev_buf + dev_len - (nl + 1));
			dev_len -= nl + 1 - line;
			return 1;
		}
		line = nl + 1;
	}
	return 0;
}

/* waits up to `ms` for the answer of `id`; a->got = 0 when none came */
static int dev_wait(int id, long ms, struct answer *a)
{
	long end = hl_now_ms() + ms;
	struct pollfd p = { .fd = dev_out, .events = POLLIN };
	ssize_t n;

	memset(a, 0, sizeof(*a));
	/* -99 stands for no answer, as 0 would pass for a successful open or a read that timed out. */
	a->ret = -99;
	for (;;) {
		/* The buffer is searched before polling, because the answer may have been read in already
		   during the wait for another id; polling first could then wait for output that never
		   comes. */
		if (dev_take(id, a))
			return 1;
		long left = end - hl_now_ms();

		if (left <= 0 || poll(&p, 1, left) <= 0)
			return 0;
		n = read(dev_out, dev_buf + dev_len, sizeof(dev_buf) - 1 - dev_len);
		if (n <= 0)
			return 0;
		dev_len += n;
	}
}

/* runs one command to its answer */
static struct answer dev_do(const char *op, long ms)
{
	struct answer a;

	dev_wait(dev_send("%s", op), ms, &a);
	return a;
}

#define DEV_SHORT	3000
#define DEV_LONG	60000

/* after a readloop is sent: waits until its thread sleeps in the read */
static void reader_waits(void)
{
	/* hl_dev gives up looking after 10 s, so 12 s leaves room for its own timeout answer to
	   arrive. */
	struct answer a = dev_do("blocked", 12000);

	/* A note and not a failure: the case that follows still runs and is judged by its own check. */
	if (!a.got || a.ret)
		printf("note: no reader asleep on the node after %ld ms\n", a.ms);
}

/*-------------------------------------------------------------------------*/
/* expected descriptors */

static int utf16(unsigned char *out, const char *s)
{
	/* Starts behind the two header bytes, length and descriptor type 3. Each character takes two
	   bytes with a zero high byte, so s must be ASCII: "DDS" gives 2 + 3 * 2 = 8 bytes. */
	int n = 2;

	while (*s) {
		out[n++] = (unsigned char)*s++;
		out[n++] = 0;
	}
	out[0] = n;
	out[1] = 3;
	return n;
}

static int want_config(unsigned char *w, int type, int maxp)
{
	/* One configuration, one interface and two endpoints: 9 + 9 + 7 + 7 = 32, the total length in
	   its third byte. Packet sizes are little-endian, so 512 is 0x00 0x02. The addresses are those
	   from learn_endpoints(), which must have run. */
	const unsigned char c[] = {
		9, 2, 32, 0, 1, 1, 0, 0xc0, 0x80,
		9, 4, 0, 0, 2, 0xff, 0, 0, 0,
		7, 5, dev.in_ep, 2, maxp & 0xff, maxp >> 8, 0,
		7, 5, dev.out_ep, 2, maxp & 0xff, maxp >> 8, 0,
	};

	memcpy(w, c, sizeof(c));
	w[1] = type;
	return sizeof(c);
}

static void check_desc(const char *name, int value, int index,
		       const unsigned char *want, int want_len)
{
	unsigned char got[256];
	int n = ctrl(0x80, 6, value, index, got, 255);

	if (n < 0) {
		not_ok(name, "GET_DESCRIPTOR 0x%04x failed: %s", value,
		       strerror(-n));
		return;
	}
	hex(name, got, n);
	/* The lengths are compared first, so memcmp() never reads past the end of want. */
	if (n != want_len || memcmp(got, want, n)) {
		not_ok(name, "%d bytes, want %d", n, want_len);
		hex("want", want, want_len);
		return;
	}
	ok(name);
}

/* the endpoints the device offers; the OUT address is the controller's */
static int learn_endpoints(void)
{
	unsigned char c[256];
	int n = ctrl(0x80, 6, 0x0200, 0, c, 255);

	if (n < 32)
		return -1;
	/* The IN endpoint descriptor starts after the configuration and interface descriptors, at 9 +
	   9 = 18, and the OUT one 7 bytes later at 25; the address is the byte at offset 2 in each.
	   This relies on IN coming first. */
	dev.in_ep = c[18 + 2];
	dev.out_ep = c[25 + 2];
	return 0;
}

/*-------------------------------------------------------------------------*/
/* the cases */

static int enumerate(void)
{
	char val[128];
	struct stat st;
	int found;

	found = find_device(1, 15000) == 0;
	CHECK("enumerated with idProduct 0x1234", found,
	      "no configured device with idProduct 1234 within 15 s");
	if (!found)
		return -1;

	sys_attr(dev.sys, "idVendor", val, sizeof(val));
	CHECK("idVendor", strtoul(val, NULL, 16) == vid, "%s, want %04x", val,
	      vid);
	sys_attr(dev.sys, "bcdDevice", val, sizeof(val));
	CHECK("bcdDevice 0x0100", !strcmp(val, "0100"), "%s", val);
	CHECK("node appears", stat(node, &st) == 0 && S_ISCHR(st.st_mode),
	      "%s: %s", node, strerror(errno));
	/* Emptied first because udc_attr() leaves val alone when it fails, and the text of bcdDevice
	   would otherwise show up as the function's name. */
	val[0] = 0;
	udc_attr("function", val, sizeof(val), NULL);
	CHECK("udc function", !strcmp(val, "DDS COMM Gadget Driver"),
	      "'%s'", val);

	/* The order matters: learn_endpoints() asks through the fd that usb_open() has just set, and
	   is skipped when the open failed. */
	if (usb_open() || learn_endpoints()) {
		not_ok("usbfs open", "%s: %s", dev.sys, strerror(errno));
		return -1;
	}
	if (claim()) {
		not_ok("claim interface", "%s", strerror(errno));
		return -1;
	}
	return 0;
}

static void descriptors(int high)
{
	unsigned char w[256];
	int n;
	/* Words are little-endian, so product 0x1234 is 0x34 0x12. The serial number's string index,
	   the last byte but one, is 0, although string 3 is still expected to answer when asked for
	   directly. */
	const unsigned char device[18] = {
		18, 1, 0x00, 0x02, 0xff, 0, 0, 64, vid & 0xff, vid >> 8,
		0x34, 0x12, 0x00, 0x01, 1, 2, 0, 1,
	};
	const unsigned char qualifier[10] = {
		10, 6, 0x00, 0x02, 0, 0, 0, 64, 1, 0,
	};
	const unsigned char lang[4] = { 4, 3, 0x09, 0x04 };

	CHECK("bulk IN endpoint 0x81", dev.in_ep == 0x81, "0x%02x", dev.in_ep);
	CHECK("bulk OUT endpoint", !(dev.out_ep & 0x80) && (dev.out_ep & 0x0f),
	      "0x%02x", dev.out_ep);

	check_desc("device descriptor", 0x0100, 0, device, sizeof(device));
	check_desc("device qualifier", 0x0600, 0, qualifier, sizeof(qualifier));
	n = want_config(w, 2, high ? 512 : 64);
	check_desc(high ? "configuration, 512-byte endpoints" :
		   "configuration, 64-byte endpoints", 0x0200, 0, w, n);
	/* The other-speed descriptor has type 7 and shows the packet size of the speed not in use: 64
	   while running at high speed, 512 at full speed. */
	n = want_config(w, 7, high ? 64 : 512);
	check_desc(high ? "other-speed configuration, 64-byte endpoints" :
		   "other-speed configuration, 512-byte endpoints",
		   0x0700, 0, w, n);
	check_desc("string 0", 0x0300, 0, lang, sizeof(lang));
	n = utf16(w, "DDS");
	check_desc("string 1", 0x0301, 0x0409, w, n);
	n = utf16(w, "WGS-K");
	check_desc("string 2", 0x0302, 0x0409, w, n);
	n = utf16(w, serial);
	check_desc("string 3", 0x0303, 0x0409, w, n);
}

static void requests(void)
{
	static const struct {
		const char *name;
		int type, request, value, index, len;
		int want;	/* bytes, or -errno */
		int byte;	/* the answer's first byte */
	} rows[] = {
		{ "vendor request stalled", 0xc0, 0x01, 0, 0, 8, -EPIPE, 0 },
		{ "class request stalled", 0xa1, 0x01, 0, 0, 8, -EPIPE, 0 },
		{ "string 4 stalled", 0x80, 6, 0x0304, 0x0409, 255, -EPIPE, 0 },
		{ "configuration index 1 stalled", 0x80, 6, 0x0201, 0, 255,
		  -EPIPE, 0 },
		{ "GET_CONFIGURATION answers 1", 0x80, 8, 0, 0, 1, 1, 1 },
		{ "GET_INTERFACE answers 0", 0x81, 10, 0, 0, 1, 1, 0 },
		{ "SET_INTERFACE alternate 1 stalled", 0x01, 11, 1, 0, 0,
		  -EPIPE, 0 },
		{ "SET_INTERFACE alternate 0", 0x01, 11, 0, 0, 0, 0, 0 },
	};
	unsigned char buf[256];
	size_t i;
	int r;

	for (i = 0; i < sizeof(rows) / sizeof(rows[0]); i++) {
		/* The fill keeps an untouched buffer from passing as an answer: GET_INTERFACE is expected
		   to deliver a 0 byte, which a zeroed buffer would already hold. */
		memset(buf, 0xee, sizeof(buf));
		r = ctrl(rows[i].type, rows[i].request, rows[i].value,
			 rows[i].index, buf, rows[i].len);
		CHECK(rows[i].name,
		      r == rows[i].want && (r <= 0 || buf[0] == rows[i].byte),
		      "got %d (%s), first byte 0x%02x", r,
		      r < 0 ? strerror(-r) : "bytes", buf[0]);
	}
}

/* Byte i is seed + 7 * i modulo 256, so seed 1 gives 1, 8, 15 and so on, and frames with different
   seeds can be told apart by hash. len may be 0 for an empty transfer and must not exceed
   HL_FRAME. */
static int send_frame(int len, unsigned char seed)
{
	unsigned char buf[HL_FRAME];
	int i;

	for (i = 0; i < len; i++)
		buf[i] = (unsigned char)(seed + i * 7);
	return bulk(dev.out_ep, buf, len, BULK_TIMEOUT_MS);
}

/* Must build the same bytes as send_frame(), or each comparison of a node read with its frame
   fails. */
static uint32_t frame_hash(int len, unsigned char seed)
{
	unsigned char buf[HL_FRAME];
	int i;

	for (i = 0; i < len; i++)
		buf[i] = (unsigned char)(seed + i * 7);
	return hl_hash(buf, len);
}

static void reopen_node(void)
{
	dev_do("close", DEV_SHORT);
	dev_do("open", DEV_SHORT);
}

/* The cases build on each other: the node stays open from one to the next, and errors provoked on
   purpose are cleared by reopen_node() before the next group. Moving a case changes the state the
   following ones start from. */
static void node_rules(void)
{
	unsigned char buf[HL_PIECE], want[20000];
	struct answer a, r1;
	int id, n1, n2, s;

	a = dev_do("open", DEV_SHORT);
	CHECK("open", a.got && a.ret == 0, "errno %ld", a.err);
	a = dev_do("open2", DEV_SHORT);
	CHECK("second open fails with EBUSY", a.got && a.err == EBUSY,
	      "ret %ld errno %ld", a.ret, a.err);

	/* reader and writer at once; a second reader is refused */
	id = dev_send("readloop 512");
	/* Without this wait the next read could reach the node first and become the one that is
	   served, while the readloop got EBUSY. */
	reader_waits();
	a = dev_do("read 512", DEV_SHORT);
	CHECK("second reader gets EBUSY", a.got && a.err == EBUSY,
	      "ret %ld errno %ld", a.ret, a.err);
	/* Sent without waiting for the answer, because the write finishes once the host has collected
	   the data with the bulk read below. */
	s = dev_send("write 100");
	n1 = bulk(dev.in_ep, buf, HL_PIECE, BULK_TIMEOUT_MS);
	dev_wait(s, DEV_SHORT, &a);
	CHECK("writer works beside a blocked reader",
	      a.ret == 100 && n1 == 100 && hl_check(buf, 100, 0) < 0,
	      "write %ld errno %ld, host read %d", a.ret, a.err, n1);
	/* This frame is for the readloop started above, which is still waiting; its answer is fetched
	   by its own id after those of the later commands. */
	s = send_frame(HL_FRAME, 1);
	dev_wait(id, DEV_SHORT, &r1);
	CHECK("one 512-byte transfer, one 512-byte read",
	      s == HL_FRAME && r1.ret == HL_FRAME &&
	      r1.hash == frame_hash(HL_FRAME, 1),
	      "sent %d, read %ld errno %ld hash %08lx", s, r1.ret, r1.err,
	      r1.hash);

	id = dev_send("read 512");
	s = send_frame(64, 2);
	dev_wait(id, DEV_SHORT, &a);
	CHECK("64 bytes then nothing: 0 after 500 ms",
	      s == 64 && a.ret == 0 && a.ms >= 500 - GUEST_SLACK_MS &&
	      a.ms < 2000,
	      "sent %d, read %ld errno %ld after %ld ms", s, a.ret, a.err,
	      a.ms);

	id = dev_send("read 512");
	n1 = send_frame(0, 0);
	n2 = send_frame(HL_FRAME, 3);
	dev_wait(id, DEV_SHORT, &a);
	CHECK("zero-length transfer skipped",
	      n1 == 0 && n2 == HL_FRAME && a.ret == HL_FRAME &&
	      a.hash == frame_hash(HL_FRAME, 3),
	      "sent %d and %d, read %ld errno %ld", n1, n2, a.ret, a.err);

	id = dev_send("write 20000");
	hl_pattern(want, sizeof(want), 0);
	n1 = bulk(dev.in_ep, buf, HL_PIECE, BULK_TIMEOUT_MS);
	s = n1 == HL_PIECE && !memcmp(buf, want, HL_PIECE);
	/* The remaining 20000 - 16384 = 3616 bytes end in a packet of 32 bytes at either speed, and
	   that short packet ends the host's read of HL_PIECE. */
	n2 = bulk(dev.in_ep, buf, HL_PIECE, BULK_TIMEOUT_MS);
	s = s && n2 == 3616 && !memcmp(buf, want + HL_PIECE, 3616);
	dev_wait(id, DEV_SHORT, &a);
	CHECK("20,000-byte write as 16,384 and 3,616", s && a.ret == 20000,
	      "host read %d and %d, write returned %ld errno %ld", n1, n2,
	      a.ret, a.err);

	/* the host does not collect */
	a = dev_do("write 20000", DEV_SHORT);
	/* 50 ticks of 4 ms make 200 ms. The write is not collected on purpose, and the error it leaves
	   behind is what the next two cases look for. */
	CHECK("unread write returns 0 after 50 jiffies",
	      a.got && a.ret == 0 && a.ms >= 200 - GUEST_SLACK_MS &&
	      a.ms < 2000,
	      "ret %ld errno %ld after %ld ms", a.ret, a.err, a.ms);
	a = dev_do("read 512", DEV_SHORT);
	CHECK("then a read fails with EIO", a.err == EIO, "ret %ld errno %ld",
	      a.ret, a.err);
	a = dev_do("write 10", DEV_SHORT);
	CHECK("then a write fails with EIO", a.err == EIO, "ret %ld errno %ld",
	      a.ret, a.err);
	reopen_node();
	/* the first piece is still queued: collect it */
	n1 = bulk(dev.in_ep, buf, HL_PIECE, BULK_TIMEOUT_MS);
	/* Sent after the stale piece has been taken off the endpoint; otherwise the next bulk read
	   would return those 16384 bytes and not the 10 written here. */
	id = dev_send("write 10");
	n2 = bulk(dev.in_ep, buf, HL_PIECE, BULK_TIMEOUT_MS);
	dev_wait(id, DEV_SHORT, &a);
	CHECK("reopen clears the error", n1 == HL_PIECE && a.ret == 10 &&
	      n2 == 10, "stale piece %d, write %ld errno %ld, host read %d",
	      n1, a.ret, a.err, n2);

	/* configuration */
	set_config(0);
	reopen_node();
	a = dev_do("alarmread 512 300", DEV_SHORT);
	/* hl_dev arms the 300 ms timer shortly before it starts its own clock, so the time it measures
	   can fall a little short of 300. */
	CHECK("SIGALRM ends a blocked read with EINTR",
	      a.ret == -1 && a.err == EINTR && a.ms >= 290,
	      "ret %ld errno %ld after %ld ms", a.ret, a.err, a.ms);
	id = dev_send("readloop 512");
	/* Here running out of time is the pass. The read stays pending and its id is waited for again
	   once the configuration is back. */
	CHECK("read blocks while unconfigured", !dev_wait(id, 700, &a),
	      "returned %ld errno %ld", a.ret, a.err);
	s = set_config(1);
	n1 = send_frame(HL_FRAME, 4);
	dev_wait(id, DEV_SHORT, &a);
	CHECK("configuration 1 releases the read",
	      s == 0 && n1 == HL_FRAME && a.ret == HL_FRAME &&
	      a.hash == frame_hash(HL_FRAME, 4),
	      "set %d, sent %d, read %ld errno %ld", s, n1, a.ret, a.err);

	id = dev_send("readloop 512");
	reader_waits();
	set_config(0);
	dev_wait(id, DEV_SHORT, &a);
	CHECK("unconfiguring fails a waiting read with EIO", a.err == EIO,
	      "ret %ld errno %ld", a.ret, a.err);
	/* Restores the configuration and the claim, and reopening drops the EIO state, so that
	   stream() starts on a working node. */
	set_config(1);
	reopen_node();

}

static void stream(void)
{
	unsigned char buf[HL_PIECE];
	long total, got, bad, t0, ms;
	struct answer a;
	int id, n = 0;
	/* Rounded up to whole cycles that cover at least 1 MiB: one cycle is 71157 bytes, so 15 cycles
	   are needed, 1067355 bytes in all. */
	long cycles = (1048576 + hl_cycle_bytes() - 1) / hl_cycle_bytes();

	/* OUT: 512-byte frames */
	total = 2048L * HL_FRAME;
	id = dev_send("streamin %ld", total);
	t0 = hl_now_ms();
	/* got grows after a whole frame was accepted, so when the loop breaks it holds the bytes sent
	   in complete frames, and n holds the result that stopped it. */
	for (got = 0; got < total; got += HL_FRAME) {
		hl_pattern(buf, HL_FRAME, got);
		n = bulk(dev.out_ep, buf, HL_FRAME, BULK_TIMEOUT_MS);
		if (n != HL_FRAME)
			break;
	}
	/* If the host stopped early, the node's read ends the command by itself with 0 or an error, so
	   an answer with the bytes read so far can still come. */
	dev_wait(id, DEV_LONG, &a);
	ms = hl_now_ms() - t0;
	CHECK("counted stream OUT, 1 MiB in 512-byte frames",
	      got == total && a.ret == total && a.bad < 0,
	      "sent %ld (last %d), node read %ld errno %ld, first bad byte %ld",
	      got, n, a.ret, a.err, a.bad);
	/* Guards against a division by zero when less than a millisecond was measured. 1048576 bytes
	   in 100 ms print as 10240 KiB/s. */
	printf("throughput out: %ld bytes in %ld ms, %ld KiB/s\n", got, ms,
	       ms ? got * 1000 / 1024 / ms : 0);

	/* IN: 16,384-byte and odd pieces */
	total = cycles * hl_cycle_bytes();
	id = dev_send("streamout %ld", cycles);
	t0 = hl_now_ms();
	bad = -1;
	/* Each pass adds what was really received, so got is also the stream offset that hl_check()
	   needs for the next piece. An error or an empty transfer breaks out before it is added. */
	for (got = 0; got < total; got += n) {
		n = bulk(dev.in_ep, buf, HL_PIECE, BULK_TIMEOUT_MS);
		if (n <= 0)
			break;
		if (bad < 0)
			bad = hl_check(buf, n, got);
	}
	dev_wait(id, DEV_LONG, &a);
	ms = hl_now_ms() - t0;
	CHECK("counted stream IN, 16,384-byte and odd pieces",
	      got == total && bad < 0 && a.ret == total,
	      "received %ld of %ld (last %d), first bad byte %ld, node wrote %ld errno %ld",
	      got, total, n, bad, a.ret, a.err);
	printf("throughput in: %ld bytes in %ld ms, %ld KiB/s\n", got, ms,
	       ms ? got * 1000 / 1024 / ms : 0);
}

/* SET_CONFIGURATION 0 and 1: the host ends the session and starts one */
static int config_cycle(void)
{
	return set_config(0) || set_config(1) ? -1 : 0;
}

/*
 * The cable pulled and put back: the power of the device's port off and on
 * (usbcore disconnects the device before the write returns), then the
 * device enumerated again.
 */
static int cable_cycle(void)
{
	char link[400], port[PATH_MAX], attr[PATH_MAX + 16];

	/* The port link is resolved before the power goes off, because it lives in the device's own
	   directory, which vanishes with the device. The port's directory stays and takes the second
	   write. */
	snprintf(link, sizeof(link), "%s/port", dev.sys);
	if (!realpath(link, port))
		return -1;
	snprintf(attr, sizeof(attr), "%s/disable", port);
	if (write_text(attr, "1"))
		return -1;
	if (dev.fd >= 0)
		close(dev.fd);
	dev.fd = -1;
	/* find_device() has to run first, as it refreshes dev.sys, from which usb_open() takes the new
	   device number. The new fd then needs a claim of its own. */
	if (write_text(attr, "0") || find_device(1, 15000) || usb_open())
		return -1;
	return claim();
}

/*
 * A transfer that completed while nobody read belongs to its session: when
 * the host ends it, or the node is opened again, the next read gets only
 * what the host sends after.  A read that runs out of time leaves the OUT
 * request queued, so the host's next transfer completes unread.
 */
static void new_session(void)
{
	static const struct {
		const char *name;
		int (*end)(void);	/* NULL: the node opened again only */
	} cases[] = {
		{ "the node opened again", NULL },
		{ "configuration cleared and set", config_cycle },
		{ "cable pulled and put back", cable_cycle },
	};
	char name[128];
	struct answer idle, after, r;
	size_t i;
	int id, old, ended, s;

	for (i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
		snprintf(name, sizeof(name),
			 "a transfer left unread is not the next session's: %s",
			 cases[i].name);
		/* Has to time out with 0: that leaves the request queued which takes in the next frame
		   while nobody reads. */
		idle = dev_do("read 512", DEV_SHORT);
		/* Old frames use seeds 20 to 22 and new ones 30 to 32, so the hash of the final read tells
		   whose bytes arrived. */
		old = send_frame(HL_FRAME, 20 + i);
		ended = cases[i].end ? cases[i].end() : 0;
		after.err = 0;
		/* After the host has ended the session the open node must report EIO once before it is
		   reopened. With the node merely reopened there is no such read, and the 0 set above is
		   what the message prints. */
		if (cases[i].end)
			after = dev_do("read 512", DEV_SHORT);
		reopen_node();
		id = dev_send("read 512");
		s = send_frame(HL_FRAME, 30 + i);
		dev_wait(id, DEV_SHORT, &r);
		CHECK(name, idle.ret == 0 && old == HL_FRAME && ended == 0 &&
		      (!cases[i].end || after.err == EIO) && s == HL_FRAME &&
		      r.ret == HL_FRAME && r.hash == frame_hash(HL_FRAME, 30 + i),
		      "idle read %ld, unread transfer %d, session end %d, then read errno %ld; new transfer %d, read %ld errno %ld, %s",
		      idle.ret, old, ended, after.err, s, r.ret, r.err,
		      r.hash == frame_hash(HL_FRAME, 20 + i) ? "the earlier transfer" :
		      r.hash == frame_hash(HL_FRAME, 30 + i) ? "its bytes" : "other bytes");
	}
}

/*
 * Last: on this kernel a soft connect after a soft disconnect leaves
 * dummy_hcd's gadget callbacks off, so the guest reloads the module next.
 */
static void soft_disconnect(void)
{
	struct answer a;
	int id, s;

	id = dev_send("readloop 512");
	reader_waits();
	/* Sent while the read is known to sleep, so the EIO comes from waking a waiting reader and not
	   from a read started after the disconnect. */
	s = udc_attr("soft_connect", NULL, 0, "disconnect");
	dev_wait(id, DEV_SHORT, &a);
	CHECK("soft disconnect fails a waiting read with EIO",
	      s == 0 && a.err == EIO, "soft_connect %d, ret %ld errno %ld", s,
	      a.ret, a.err);
}

static void full_speed_frames(void)
{
	struct answer a;
	int i, id, s, whole = 1;

	a = dev_do("open", DEV_SHORT);
	CHECK("open", a.got && a.ret == 0, "errno %ld", a.err);
	/* At full speed a frame is 8 packets of 64 bytes, which one read must return together. The
	   loop stops at the first bad frame; i has been stepped by then, so the message counts frames
	   from 1. */
	for (i = 0; i < 4 && whole; i++) {
		id = dev_send("read 512");
		s = send_frame(HL_FRAME, 10 + i);
		dev_wait(id, DEV_SHORT, &a);
		whole = s == HL_FRAME && a.ret == HL_FRAME &&
			a.hash == frame_hash(HL_FRAME, 10 + i);
	}
	CHECK("512-byte frames read whole at full speed", whole,
	      "frame %d: sent %d, read %ld errno %ld", i, s, a.ret, a.err);
	dev_do("close", DEV_SHORT);
}

static void long_serial(void)
{
	unsigned char got[256], want[256];
	long t0 = hl_now_ms(), ms;
	/* 31 characters give 2 + 31 * 2 = 64 bytes, exactly one full control packet. The host asks for
	   255, so it takes a zero-length packet to tell it that no more follows; without one the
	   request would run into its 3 s timeout, hence the limit of 1 s. */
	int n, w = utf16(want, serial);

	n = ctrl(0x80, 6, 0x0303, 0x0409, got, 255);
	ms = hl_now_ms() - t0;
	if (n > 0)
		hex("string 3", got, n);
	CHECK("64-byte string 3 ends at once with a zero-length packet",
	      n == 64 && w == 64 && !memcmp(got, want, 64) && ms < 1000,
	      "got %d (%s) after %ld ms", n, n < 0 ? strerror(-n) : "bytes",
	      ms);
}

int main(int argc, char **argv)
{
	const char *phase;

	if (argc != 6) {
		fprintf(stderr, "usage: hl_host hs|fs|serial|enum VID NODE SERIAL HL_DEV\n");
		return 2;
	}
	phase = argv[1];
	vid = strtoul(argv[2], NULL, 16);
	node = argv[3];
	serial = argv[4];
	/* With the signal ignored, a command sent to an hl_dev that has died fails as a write error
	   and shows up as a missing answer, instead of killing this program. */
	signal(SIGPIPE, SIG_IGN);

	if (enumerate())
		return 1;
	if (!strcmp(phase, "hs") || !strcmp(phase, "fs"))
		descriptors(!strcmp(phase, "hs"));
	if (!strcmp(phase, "hs")) {
		requests();
		dev_start(argv[5]);
		node_rules();
		stream();
		new_session();
		/* Has to stay behind the other cases, since nothing here connects the device again; what
		   follows merely closes the node and stops hl_dev. */
		soft_disconnect();
		dev_do("close", DEV_SHORT);
		dev_stop();
	} else if (!strcmp(phase, "fs")) {
		dev_start(argv[5]);
		full_speed_frames();
		dev_stop();
	} else if (!strcmp(phase, "serial")) {
		long_serial();
	}
	if (dev.fd >= 0)
		close(dev.fd);
	return failures ? 1 : 0;
}
