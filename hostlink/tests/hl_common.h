/* What hl_host and hl_dev agree on: sizes, the counted stream, a hash. */
#ifndef HL_COMMON_H
#define HL_COMMON_H

#include <stddef.h>
#include <stdint.h>
#include <time.h>

#define HL_FRAME	512	/* one OUT transfer */
#define HL_PIECE	16384	/* the driver's IN piece */

/*
 * The IN stream is written in these pieces, over and over.  Every piece
 * that is not a whole HL_PIECE ends in a short packet at either speed, so
 * a host read of HL_PIECE ends with it.
 */
static const int hl_cycle[] = { 16384, 1000, 16384, 16384, 3333, 511, 16384, 777 };
#define HL_CYCLE_PIECES	((int)(sizeof(hl_cycle) / sizeof(hl_cycle[0])))

static inline long hl_cycle_bytes(void)
{
	long n = 0;
	int i;

	for (i = 0; i < HL_CYCLE_PIECES; i++)
		n += hl_cycle[i];
	return n;
}

/* byte n of a stream is n mod 63: a lost or doubled 512 or 16384 shows */
static inline void hl_pattern(unsigned char *buf, size_t len, long offset)
{
	size_t i;

	for (i = 0; i < len; i++)
		buf[i] = (unsigned char)((offset + (long)i) % 63);
}

/* the stream offset of the first wrong byte, or -1 */
static inline long hl_check(const unsigned char *buf, size_t len, long offset)
{
	size_t i;

	for (i = 0; i < len; i++)
		if (buf[i] != (unsigned char)((offset + (long)i) % 63))
			return offset + (long)i;
	return -1;
}

static inline uint32_t hl_hash(const unsigned char *buf, size_t len)
{
	uint32_t h = 2166136261u;
	size_t i;

	for (i = 0; i < len; i++)
		h = (h ^ buf[i]) * 16777619u;
	return h;
}

static inline long hl_now_ms(void)
{
	struct timespec ts;

	clock_gettime(CLOCK_MONOTONIC, &ts);
	return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

#endif
