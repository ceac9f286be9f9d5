/*
 * Prints how a framebuffer lays out its pixels, as the kernel declares it
 * (the offsets of red, green, blue and transparency in the pixel word), so
 * the PC's side knows which byte of a raw read holds which colour.
 *
 *   fbinfo /dev/fb0
 */
#include <fcntl.h>
#include <linux/fb.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <unistd.h>

int main(int argc, char **argv)
{
	struct fb_var_screeninfo v;
	struct fb_fix_screeninfo f;
	int fd = open(argc > 1 ? argv[1] : "/dev/fb0", O_RDONLY);

	if (fd < 0 || ioctl(fd, FBIOGET_VSCREENINFO, &v) != 0 || ioctl(fd, FBIOGET_FSCREENINFO, &f) != 0) {
		perror("fbinfo");
		return 1;
	}
	printf("%ux%u %u bpp, line %u bytes, red %u/%u green %u/%u blue %u/%u transp %u/%u\n",
	       v.xres, v.yres, v.bits_per_pixel, f.line_length, v.red.offset, v.red.length,
	       v.green.offset, v.green.length, v.blue.offset, v.blue.length,
	       v.transp.offset, v.transp.length);
	close(fd);
	return 0;
}
