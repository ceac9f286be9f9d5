/*
 * The PC's USB host side of the PC link in the guest: the device that
 * dummy_hcd enumerates from the instrument's hostlink gadget is driven
 * through usbfs, and each TCP client of PORT (the PC, through a forward)
 * asks for bulk transfers on its two endpoints, one request at a time, as a
 * PC's USB stack would make them.  A static program of the guest image.
 *
 *   usbrelay PORT VID PID
 *
 * Requests, little-endian: a 1-byte operation and a 32-bit word N.
 *   'W' N, then N bytes   one bulk-OUT transfer of the bytes
 *   'R' N                 one bulk-IN transfer of at most N bytes (it ends
 *                         at N or at a short packet)
 *   'T' N                 time-out of the following transfers, in ms
 *   'P' 0                 1 while the device is on the bus and configured
 *   'U' 0, 'C' 0          the cable pulled and put back (the power of
 *                         the device's port switched off and on)
 * Each is answered in order by a signed 32-bit result, a byte count or a
 * negative errno, and for 'R' by the bytes read.  The device is opened on
 * the first transfer and again after one that found it gone.
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <linux/usbdevice_fs.h>

#include "relaycommon.h"

#define MAX_TRANSFER	(1 << 20)	/* usbfs holds at most 16 MiB at once */
#define DEFAULT_TIMEOUT_MS 10000

/* the device looked for, from the command line (each client's child reads it) */
static unsigned int want_vid, want_pid;

struct device {
	int fd;
	unsigned char in_ep, out_ep;
};

static int read_text(const char *path, char *buf, size_t size)
{
	ssize_t n;
	int f = open(path, O_RDONLY);

	if (f < 0)
		return -1;
	n = read(f, buf, size - 1);
	close(f);
	if (n < 0)
		return -1;
	while (n > 0 && (buf[n - 1] == '\n' || buf[n - 1] == ' '))
		n--;
	buf[n] = 0;
	return 0;
}

static long sys_number(const char *dir, const char *attr, int base)
{
	char path[400], val[64];

	snprintf(path, sizeof(path), "/sys/bus/usb/devices/%s/%s", dir, attr);
	return read_text(path, val, sizeof(val)) ? -1 : strtol(val, NULL, base);
}

/* the sysfs name of the configured device, into name; 0 when found */
static int find_device(char *name, size_t size)
{
	DIR *d = opendir("/sys/bus/usb/devices");
	struct dirent *e;
	int r = -1;

	while (d && (e = readdir(d))) {
		if (e->d_name[0] == '.' || strchr(e->d_name, ':'))
			continue;
		if (sys_number(e->d_name, "idVendor", 16) != (long)want_vid ||
		    sys_number(e->d_name, "idProduct", 16) != (long)want_pid ||
		    sys_number(e->d_name, "bConfigurationValue", 10) != 1)
			continue;
		snprintf(name, size, "%s", e->d_name);
		r = 0;
		break;
	}
	if (d)
		closedir(d);
	return r;
}

/* the bulk endpoints of the first interface, from the descriptors usbfs
 * gives at the start of the device file */
static int learn_endpoints(struct device *dev)
{
	unsigned char buf[512];
	ssize_t n = pread(dev->fd, buf, sizeof(buf), 0);
	ssize_t i;

	dev->in_ep = dev->out_ep = 0;
	for (i = 18; i + 1 < n && buf[i] >= 2; i += buf[i]) {
		if (buf[i + 1] != 5 || i + 6 >= n || (buf[i + 3] & 3) != 2)
			continue;
		if (buf[i + 2] & 0x80)
			dev->in_ep = dev->in_ep ? dev->in_ep : buf[i + 2];
		else
			dev->out_ep = dev->out_ep ? dev->out_ep : buf[i + 2];
	}
	return dev->in_ep && dev->out_ep ? 0 : -1;
}

static void device_close(struct device *dev)
{
	if (dev->fd >= 0)
		close(dev->fd);
	dev->fd = -1;
}

static int device_open(struct device *dev)
{
	char name[256], path[64];
	unsigned int intf = 0;

	device_close(dev);
	if (find_device(name, sizeof(name)))
		return -ENODEV;
	snprintf(path, sizeof(path), "/dev/bus/usb/%03ld/%03ld",
		 sys_number(name, "busnum", 10), sys_number(name, "devnum", 10));
	dev->fd = open(path, O_RDWR | O_CLOEXEC);
	if (dev->fd < 0)
		return -errno;
	if (learn_endpoints(dev) ||
	    ioctl(dev->fd, USBDEVFS_CLAIMINTERFACE, &intf) < 0) {
		int err = errno ? errno : EPROTO;

		device_close(dev);
		return -err;
	}
	return 0;
}

/* a transfer on an endpoint, opening the device when needed; a device that
 * went away is closed, so the next transfer looks for it again */
static int transfer(struct device *dev, int in, unsigned char *buf, uint32_t len,
		    unsigned int timeout)
{
	struct usbdevfs_bulktransfer b = { .len = len, .timeout = timeout, .data = buf };
	int r;

	if (dev->fd < 0 && (r = device_open(dev)) != 0)
		return r;
	b.ep = in ? dev->in_ep : dev->out_ep;
	r = ioctl(dev->fd, USBDEVFS_BULK, &b);
	if (r >= 0)
		return r;
	r = -errno;
	if (r == -ENODEV || r == -ESHUTDOWN || r == -EPROTO || r == -EPIPE || r == -EIO)
		device_close(dev);
	return r;
}

/* the power switch of a port: "disable" 1 cuts its power, as a cable
 * pulled out does (the gadget sees its disconnect), 0 powers it again */
static int write_attr(const char *path, const char *text)
{
	int f = open(path, O_WRONLY);
	int r;

	if (f < 0)
		return -errno;
	r = write(f, text, strlen(text)) < 0 ? -errno : 0;
	close(f);
	return r;
}

static int unplug(void)
{
	char name[256], path[400];

	if (find_device(name, sizeof(name)))
		return -ENODEV;
	snprintf(path, sizeof(path), "/sys/bus/usb/devices/%s/port/disable", name);
	return write_attr(path, "1");
}

/* every root hub port that is switched off, on again */
static int plug(void)
{
	char path[600], val[8];
	struct dirent *e, *p;
	DIR *d = opendir("/sys/bus/usb/devices"), *ports;
	int r = -ENODEV;

	while (d && (e = readdir(d))) {
		if (strncmp(e->d_name, "usb", 3))
			continue;
		snprintf(path, sizeof(path), "/sys/bus/usb/devices/%s/%s-0:1.0", e->d_name, e->d_name + 3);
		ports = opendir(path);
		while (ports && (p = readdir(ports))) {
			char attr[1024];

			if (strncmp(p->d_name, e->d_name, strlen(e->d_name)) || !strstr(p->d_name, "-port"))
				continue;
			snprintf(attr, sizeof(attr), "%s/%s/disable", path, p->d_name);
			if (read_text(attr, val, sizeof(val)) == 0 && val[0] == '1')
				r = write_attr(attr, "0");
			else if (r == -ENODEV)
				r = 0;
		}
		if (ports)
			closedir(ports);
	}
	if (d)
		closedir(d);
	return r;
}

static uint32_t le32(const unsigned char *p)
{
	return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24;
}

static int answer(int s, int32_t result, const unsigned char *data)
{
	unsigned char w[4] = { result & 0xff, (result >> 8) & 0xff,
			       (result >> 16) & 0xff, (result >> 24) & 0xff };

	if (relay_put(s, w, 4))
		return -1;
	return data && result > 0 ? relay_put(s, data, (size_t)result) : 0;
}

static void serve(int s, char **argv)
{
	static unsigned char buf[MAX_TRANSFER];
	struct device dev = { .fd = -1 };
	unsigned int timeout = DEFAULT_TIMEOUT_MS;
	unsigned char head[5];
	char name[256];
	int one = 1;

	want_vid = strtoul(argv[2], NULL, 16);
	want_pid = strtoul(argv[3], NULL, 16);
	setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
	while (relay_get(s, head, sizeof(head)) == 0) {
		uint32_t n = le32(head + 1);
		int r;

		switch (head[0]) {
		case 'W':
			if (n > MAX_TRANSFER)
				return;
			if (relay_get(s, buf, n))
				return;
			r = answer(s, transfer(&dev, 0, buf, n, timeout), NULL);
			break;
		case 'R':
			if (n > MAX_TRANSFER)
				return;
			r = transfer(&dev, 1, buf, n, timeout);
			r = answer(s, r, buf);
			break;
		case 'T':
			timeout = n;
			r = answer(s, 0, NULL);
			break;
		case 'P':
			r = answer(s, find_device(name, sizeof(name)) == 0, NULL);
			break;
		case 'U':
			device_close(&dev);
			r = answer(s, unplug(), NULL);
			break;
		case 'C':
			r = answer(s, plug(), NULL);
			break;
		default:
			return;
		}
		if (r)
			return;
	}
	device_close(&dev);
}

int main(int argc, char **argv)
{
	return relay_main(argc, argv, "usbrelay", "PORT VID PID", serve);
}
