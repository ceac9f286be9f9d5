// SPDX-License-Identifier: GPL-2.0
/*
 * hostlink - the PC link's USB gadget driver
 *
 * Presents the instrument to a PC as a vendor-class device with one bulk IN
 * and one bulk OUT endpoint, and offers a misc device, "DDS<bandwidth>M",
 * through which the instrument program reads what the PC sends and writes
 * its answers.  A plain gadget driver: one configuration, one interface.
 *
 * Build settings (from Kbuild): DDS_BW, DDS_VENDOR_ID, DDS_SERIAL.
 */

#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/init.h>
#include <linux/slab.h>
#include <linux/list.h>
#include <linux/spinlock.h>
#include <linux/atomic.h>
#include <linux/wait.h>
#include <linux/sched.h>
#include <linux/jiffies.h>
#include <linux/fs.h>
#include <linux/miscdevice.h>
#include <linux/uaccess.h>
#include <linux/stringify.h>
#include <linux/version.h>
#include <linux/usb/ch9.h>
#include <linux/usb/gadget.h>

#if !defined(DDS_BW) || !defined(DDS_VENDOR_ID) || !defined(DDS_SERIAL)
#error "DDS_BW, DDS_VENDOR_ID and DDS_SERIAL come from the Kbuild file"
#endif

/*-------------------------------------------------------------------------*/

/*
 * The board runs 3.2; the PC test rig runs a current kernel.  Every place
 * where their gadget APIs differ is one helper or macro here.
 */
#define DDS_GADGET_3_2	(LINUX_VERSION_CODE < KERNEL_VERSION(3, 3, 0))

#if !DDS_GADGET_3_2 && LINUX_VERSION_CODE < KERNEL_VERSION(6, 0, 0)
#error "hostlink knows the gadget API of 3.2 and of 6.x kernels only"
#endif

#if DDS_GADGET_3_2
/* 3.2 has no gadget library module: its helpers are built in from the tree */
#include "usbstring.c"
#include "config.c"
#include "epautoconf.c"

#define DDS_SPEED_FIELD		speed
#define DDS_BIND_ARGS		struct usb_gadget *gadget
// 3.2 takes the bind function as an argument of the register call, so its driver structure has no
// entry for it.
#define DDS_BIND_OP(fn)
#define DDS_RESET_OP(fn)
#else
#define DDS_SPEED_FIELD		max_speed
#define DDS_BIND_ARGS		struct usb_gadget *gadget, \
				struct usb_gadget_driver *driver
#define DDS_BIND_OP(fn)		.bind = fn,
/* called on every bus reset, and the UDC core requires it */
#define DDS_RESET_OP(fn)	.reset = fn,
#endif

static int dds_gadget_bind(DDS_BIND_ARGS);

static int dds_register_gadget(struct usb_gadget_driver *drv)
{
#if DDS_GADGET_3_2
	return usb_gadget_probe_driver(drv, dds_gadget_bind);
#else
	return usb_gadget_register_driver(drv);
#endif
}

static int dds_ep_enable(struct usb_ep *ep,
			 const struct usb_endpoint_descriptor *desc)
{
#if DDS_GADGET_3_2
	return usb_ep_enable(ep, desc);
#else
	// Newer kernels read the descriptor from the endpoint, so it has to be set before the call.
	ep->desc = desc;
	return usb_ep_enable(ep);
#endif
}

/*-------------------------------------------------------------------------*/

#define DDS_NODE_NAME		"DDS" __stringify(DDS_BW) "M"
#define DDS_FUNCTION		"DDS COMM Gadget Driver"

#define DDS_CONFIG_VALUE	1
#define DDS_EP0_BUFSIZ		256
#define DDS_OUT_LEN		512
// A longer write goes out in pieces of this size: 40000 bytes as 16384, 16384 and 7232.
#define DDS_IN_LEN		16384
#define DDS_READ_TIMEOUT_MS	500
/* kernel ticks, not milliseconds: 200 ms at HZ 250, 500 ms at HZ 100 */
#define DDS_WRITE_TIMEOUT	50

// The one state shared by the file operations and the USB callbacks. A data request is in one
// place at a time: on one of the lists, queued at the controller, or held by the reader or writer.
// A request dropped from all of these would be lost to the driver, since bind allocates just one
// for each direction.
struct dds_dev {
	spinlock_t		lock;		/* lists and flags */
	struct usb_gadget	*gadget;
	struct usb_request	*req;		/* ep0 */
	u8			config;
	struct usb_ep		*in_ep;
	struct usb_ep		*out_ep;

	int			online;		/* configured */
	// Set by failed transfers, failed queueing, a write that timed out or was interrupted, and
	// loss of the configuration.
	int			error;		/* until the next open */

	// A count of 0 means free. Reading and writing have separate ones, so one reader and one
	// writer can work at the same time.
	atomic_t		open_excl;
	atomic_t		read_excl;
	atomic_t		write_excl;

	struct list_head	tx_reqs;	/* idle IN */
	struct list_head	rx_reqs;	/* idle OUT */
	struct list_head	rx_done;	/* completed OUT */

	wait_queue_head_t	rx_wait;
	wait_queue_head_t	tx_wait;

	/* the OUT request being read; only the one reader touches these */
	struct usb_request	*rx_cur;
	// rx_pos plus rx_left is the length of the transfer: after 60 of 100 bytes they are 60 and 40.
	unsigned int		rx_pos;
	unsigned int		rx_left;
};

// Bind and open find the state through this pointer, so it is set and filled before either can be
// called.
static struct dds_dev *the_dev;

/*-------------------------------------------------------------------------*/

enum {
	// Starts at 1 because index 0 in a descriptor means that there is no string.
	STRING_MANUFACTURER = 1,
	STRING_PRODUCT,
	STRING_SERIALNUM,
};

static struct usb_string strings[] = {
	{ STRING_MANUFACTURER,	"DDS" },
	{ STRING_PRODUCT,	"WGS-K" },
	/* not named by the device descriptor */
	{ STRING_SERIALNUM,	DDS_SERIAL },
	{ }
};

static struct usb_gadget_strings stringtab = {
	.language	= 0x0409,	/* en-us */
	.strings	= strings,
};

static struct usb_device_descriptor device_desc = {
	.bLength =		sizeof(device_desc),
	.bDescriptorType =	USB_DT_DEVICE,
	.bcdUSB =		cpu_to_le16(0x0200),
	.bDeviceClass =		USB_CLASS_VENDOR_SPEC,
	.bDeviceSubClass =	0,
	.bDeviceProtocol =	0,
	/* .bMaxPacketSize0 = filled at bind */
	.idVendor =		cpu_to_le16(DDS_VENDOR_ID),
	.idProduct =		cpu_to_le16(0x1234),
	.bcdDevice =		cpu_to_le16(0x0100),
	.iManufacturer =	STRING_MANUFACTURER,
	.iProduct =		STRING_PRODUCT,
	.iSerialNumber =	0,
	.bNumConfigurations =	1,
};

static struct usb_qualifier_descriptor dev_qualifier = {
	.bLength =		sizeof(dev_qualifier),
	.bDescriptorType =	USB_DT_DEVICE_QUALIFIER,
	.bcdUSB =		cpu_to_le16(0x0200),
	.bDeviceClass =		0,
	/* .bMaxPacketSize0 = filled at bind */
	.bNumConfigurations =	1,
};

static const struct usb_config_descriptor config_desc = {
	.bLength =		sizeof(config_desc),
	.bDescriptorType =	USB_DT_CONFIG,
	/* .wTotalLength = computed by usb_gadget_config_buf() */
	.bNumInterfaces =	1,
	.bConfigurationValue =	DDS_CONFIG_VALUE,
	.iConfiguration =	0,
	.bmAttributes =		USB_CONFIG_ATT_ONE | USB_CONFIG_ATT_SELFPOWER,
	.bMaxPower =		0x80,	/* 256 mA */
};

static const struct usb_interface_descriptor intf_desc = {
	.bLength =		sizeof(intf_desc),
	.bDescriptorType =	USB_DT_INTERFACE,
	.bInterfaceNumber =	0,
	.bAlternateSetting =	0,
	.bNumEndpoints =	2,
	.bInterfaceClass =	USB_CLASS_VENDOR_SPEC,
	.bInterfaceSubClass =	0,
	.bInterfaceProtocol =	0,
	.iInterface =		0,
};

/* full speed: templates for usb_ep_autoconfig(), which picks the numbers */
static struct usb_endpoint_descriptor fs_in_desc = {
	.bLength =		USB_DT_ENDPOINT_SIZE,
	.bDescriptorType =	USB_DT_ENDPOINT,
	.bEndpointAddress =	USB_DIR_IN,
	.bmAttributes =		USB_ENDPOINT_XFER_BULK,
	.wMaxPacketSize =	cpu_to_le16(64),
};

static struct usb_endpoint_descriptor fs_out_desc = {
	.bLength =		USB_DT_ENDPOINT_SIZE,
	.bDescriptorType =	USB_DT_ENDPOINT,
	.bEndpointAddress =	USB_DIR_OUT,
	.bmAttributes =		USB_ENDPOINT_XFER_BULK,
	.wMaxPacketSize =	cpu_to_le16(64),
};

/* high speed: the addresses are copied from full speed at bind */
static struct usb_endpoint_descriptor hs_in_desc = {
	.bLength =		USB_DT_ENDPOINT_SIZE,
	.bDescriptorType =	USB_DT_ENDPOINT,
	.bEndpointAddress =	USB_DIR_IN,
	.bmAttributes =		USB_ENDPOINT_XFER_BULK,
	.wMaxPacketSize =	cpu_to_le16(512),
};

static struct usb_endpoint_descriptor hs_out_desc = {
	.bLength =		USB_DT_ENDPOINT_SIZE,
	.bDescriptorType =	USB_DT_ENDPOINT,
	.bEndpointAddress =	USB_DIR_OUT,
	.bmAttributes =		USB_ENDPOINT_XFER_BULK,
	.wMaxPacketSize =	cpu_to_le16(512),
};

static const struct usb_descriptor_header *fs_function[] = {
	(struct usb_descriptor_header *) &intf_desc,
	(struct usb_descriptor_header *) &fs_in_desc,
	(struct usb_descriptor_header *) &fs_out_desc,
	NULL,
};

static const struct usb_descriptor_header *hs_function[] = {
	(struct usb_descriptor_header *) &intf_desc,
	(struct usb_descriptor_header *) &hs_in_desc,
	(struct usb_descriptor_header *) &hs_out_desc,
	NULL,
};

/* what one speed shows the host and enables the endpoints with */
struct dds_speed {
	const struct usb_descriptor_header	**function;
	const struct usb_endpoint_descriptor	*in;
	const struct usb_endpoint_descriptor	*out;
};

static const struct dds_speed fs_speed = {
	.function	= fs_function,
	.in		= &fs_in_desc,
	.out		= &fs_out_desc,
};

static const struct dds_speed hs_speed = {
	.function	= hs_function,
	.in		= &hs_in_desc,
	.out		= &hs_out_desc,
};

static const struct dds_speed *dds_speed(int high)
{
	return high ? &hs_speed : &fs_speed;
}

static int dds_high_speed(struct usb_gadget *gadget)
{
	return gadget_is_dualspeed(gadget) && gadget->speed == USB_SPEED_HIGH;
}

/*-------------------------------------------------------------------------*/

static void req_put(struct dds_dev *dev, struct list_head *head,
		    struct usb_request *req)
{
	unsigned long flags;

	// Completion callbacks take this lock too and may run in an interrupt, so interrupts stay off
	// while it is held.
	spin_lock_irqsave(&dev->lock, flags);
	list_add_tail(&req->list, head);
	spin_unlock_irqrestore(&dev->lock, flags);
}

// Takes the oldest request, or returns NULL at once when the list is empty. As req_put adds at the
// tail, completed transfers are read in the order they came.
static struct usb_request *req_get(struct dds_dev *dev, struct list_head *head)
{
	struct usb_request *req = NULL;
	unsigned long flags;

	spin_lock_irqsave(&dev->lock, flags);
	if (!list_empty(head)) {
		req = list_first_entry(head, struct usb_request, list);
		list_del_init(&req->list);
	}
	spin_unlock_irqrestore(&dev->lock, flags);
	return req;
}

static int req_count(struct dds_dev *dev, struct list_head *head)
{
	struct list_head *pos;
	unsigned long flags;
	int n = 0;

	spin_lock_irqsave(&dev->lock, flags);
	list_for_each(pos, head)
		n++;
	spin_unlock_irqrestore(&dev->lock, flags);
	return n;
}

static void dds_set_error(struct dds_dev *dev)
{
	unsigned long flags;

	spin_lock_irqsave(&dev->lock, flags);
	dev->error = 1;
	spin_unlock_irqrestore(&dev->lock, flags);
}

/*
 * Completed OUT transfers that nobody has read belong to the session that
 * sent them: a new session starts with the host's next transfer.  The
 * request being read is the reader's own; only open, when there can be no
 * reader, takes it back as well.
 */
static void dds_drop_unread(struct dds_dev *dev, int with_current)
{
	unsigned long flags;

	spin_lock_irqsave(&dev->lock, flags);
	// The requests go to the idle list and are not freed: their bytes are dropped, and the next
	// read queues them again.
	list_splice_tail_init(&dev->rx_done, &dev->rx_reqs);
	if (with_current && dev->rx_cur) {
		list_add_tail(&dev->rx_cur->list, &dev->rx_reqs);
		dev->rx_cur = NULL;
		dev->rx_left = 0;
	}
	spin_unlock_irqrestore(&dev->lock, flags);
}

/* one user of each kind at a time */
static int dds_lock(atomic_t *excl)
{
	// The increment is itself the test. The first caller gets 1 and holds the lock; a second gets
	// 2, takes its count back and returns -EBUSY without waiting.
	if (atomic_inc_return(excl) == 1)
		return 0;
	atomic_dec(excl);
	return -EBUSY;
}

static void dds_unlock(atomic_t *excl)
{
	atomic_dec(excl);
}

static struct usb_request *dds_req_alloc(struct usb_ep *ep, unsigned int len)
{
	struct usb_request *req;

	req = usb_ep_alloc_request(ep, GFP_KERNEL);
	if (!req)
		return NULL;
	req->length = len;
	req->buf = kmalloc(len, GFP_KERNEL);
	if (!req->buf) {
		usb_ep_free_request(ep, req);
		return NULL;
	}
	return req;
}

static void dds_req_free(struct usb_ep *ep, struct usb_request *req)
{
	kfree(req->buf);
	usb_ep_free_request(ep, req);
}

/*-------------------------------------------------------------------------*/

static void rx_complete(struct usb_ep *ep, struct usb_request *req)
{
	struct dds_dev *dev = ep->driver_data;

	switch (req->status) {
	case 0:
		req_put(dev, &dev->rx_done, req);
		break;
	default:	/* -ESHUTDOWN, -ECONNRESET, transfer faults */
		// The bytes of a failed transfer are not offered to the reader. The flag is set before the
		// wake-up, so the reader wakes to an error and not to an empty list.
		dds_set_error(dev);
		req_put(dev, &dev->rx_reqs, req);
		break;
	}
	wake_up_interruptible(&dev->rx_wait);
}

static void tx_complete(struct usb_ep *ep, struct usb_request *req)
{
	struct dds_dev *dev = ep->driver_data;

	switch (req->status) {
	case 0:
		break;
	default:
		// Set before the request is put back, so a writer that picks it up finds the error and
		// stops.
		dds_set_error(dev);
		printk(KERN_ERR "req->status:%d\n", req->status);
		// The failed request is not on the list yet: with the one IN request made by bind, this
		// prints 0.
		printk(KERN_ERR "in:%d\n", req_count(dev, &dev->tx_reqs));
		break;
	}
	req_put(dev, &dev->tx_reqs, req);
	wake_up_interruptible(&dev->tx_wait);
}

static void dds_setup_complete(struct usb_ep *ep, struct usb_request *req)
{
}

/*-------------------------------------------------------------------------*/

static int set_configuration(struct dds_dev *dev, unsigned int number)
{
	const struct dds_speed *speed = dds_speed(dds_high_speed(dev->gadget));
	unsigned long flags;
	int in_ret = 0;
	int out_ret = 0;

	// A host that sets the same configuration again changes nothing: the endpoints stay enabled
	// and unread transfers are kept.
	if (number == dev->config)
		return 0;

	/* the endpoint calls may complete requests: not under dev->lock */
	if (number == DDS_CONFIG_VALUE) {
		dds_drop_unread(dev, 0);
		out_ret = dds_ep_enable(dev->out_ep, speed->out);
		in_ret = dds_ep_enable(dev->in_ep, speed->in);
		spin_lock_irqsave(&dev->lock, flags);
		// online needs both endpoints, but config takes the number either way, so that
		// GET_CONFIGURATION answers what the host set.
		if (!in_ret && !out_ret)
			dev->online = 1;
		dev->config = number;
		spin_unlock_irqrestore(&dev->lock, flags);
	} else {
		spin_lock_irqsave(&dev->lock, flags);
		// The flags change before the endpoints are disabled, because the disable completes queued
		// transfers and wakes the waiting side, which then has to find the error.
		dev->online = 0;
		dev->error = 1;
		spin_unlock_irqrestore(&dev->lock, flags);
		usb_ep_disable(dev->in_ep);
		usb_ep_disable(dev->out_ep);
		/* after the disable: a transfer may complete until then */
		dds_drop_unread(dev, 0);
		spin_lock_irqsave(&dev->lock, flags);
		dev->config = number;
		spin_unlock_irqrestore(&dev->lock, flags);
	}
	// dds_read waits on this queue without a time limit for online or error, so both branches have
	// to wake it.
	wake_up_interruptible(&dev->rx_wait);

	return in_ret ? in_ret : out_ret;
}

static int config_buf(struct usb_gadget *gadget, u8 *buf, u8 type,
		      unsigned int index)
{
	int high = dds_high_speed(gadget);
	int len;

	if (index >= device_desc.bNumConfigurations)
		return -EINVAL;
	// Describes the speed not in use: at high speed the answer lists the full-speed endpoints with
	// their 64-byte packets.
	if (type == USB_DT_OTHER_SPEED_CONFIG)
		high = !high;

	len = usb_gadget_config_buf(&config_desc, buf, DDS_EP0_BUFSIZ,
				    dds_speed(high)->function);
	if (len < 0)
		return len;
	((struct usb_config_descriptor *) buf)->bDescriptorType = type;
	return len;
}

static int get_descriptor(struct usb_gadget *gadget, u16 w_value, u8 *buf)
{
	// The high byte is the descriptor type and the low byte its index: 0x0301 asks for string 1,
	// the manufacturer. The length returned is the full one; dds_gadget_setup cuts it to what the
	// host asked for.
	switch (w_value >> 8) {
	case USB_DT_DEVICE:
		memcpy(buf, &device_desc, sizeof(device_desc));
		return sizeof(device_desc);
	case USB_DT_DEVICE_QUALIFIER:
		memcpy(buf, &dev_qualifier, sizeof(dev_qualifier));
		return sizeof(dev_qualifier);
	case USB_DT_CONFIG:
	case USB_DT_OTHER_SPEED_CONFIG:
		return config_buf(gadget, buf, w_value >> 8, w_value & 0xff);
	case USB_DT_STRING:
		return usb_gadget_get_string(&stringtab, w_value & 0xff, buf);
	}
	return -EOPNOTSUPP;
}

static int dds_gadget_setup(struct usb_gadget *gadget,
			    const struct usb_ctrlrequest *ctrl)
{
	struct dds_dev *dev = get_gadget_data(gadget);
	struct usb_request *req = dev->req;
	// Stays negative unless a case accepts the request; a negative result makes the controller
	// stall ep0.
	int value = -EOPNOTSUPP;
	u16 w_index = le16_to_cpu(ctrl->wIndex);
	u16 w_value = le16_to_cpu(ctrl->wValue);
	u16 w_length = le16_to_cpu(ctrl->wLength);

	if ((ctrl->bRequestType & USB_TYPE_MASK) != USB_TYPE_STANDARD)
		return -EOPNOTSUPP;

	switch (ctrl->bRequest) {
	case USB_REQ_GET_DESCRIPTOR:
		if (!(ctrl->bRequestType & USB_DIR_IN))
			break;
		value = get_descriptor(gadget, w_value, req->buf);
		break;
	case USB_REQ_GET_CONFIGURATION:
		if (!(ctrl->bRequestType & USB_DIR_IN))
			break;
		*(u8 *) req->buf = dev->config;
		value = 1;
		break;
	case USB_REQ_SET_CONFIGURATION:
		if (ctrl->bRequestType != 0 || w_value > DDS_CONFIG_VALUE)
			break;
		/* an endpoint that fails to enable is not the host's business */
		set_configuration(dev, w_value);
		value = 0;
		break;
	case USB_REQ_GET_INTERFACE:
		if (ctrl->bRequestType != (USB_DIR_IN | USB_RECIP_INTERFACE) ||
		    !dev->config || w_index > 1)
			break;
		*(u8 *) req->buf = 0;
		value = 1;
		break;
	case USB_REQ_SET_INTERFACE:
		if (ctrl->bRequestType != USB_RECIP_INTERFACE ||
		    !dev->config || w_index > 1 || w_value != 0)
			break;
		value = 0;
		break;
	}
	if (value < 0)
		return value;

	// A host that asks for the first 9 bytes of the 32-byte configuration gets just those.
	req->length = min_t(unsigned int, w_length, value);
	// A host that asked for more recognises the end by a short packet. An answer of 64 bytes to a
	// request for 255, with packets of 64, would have none, so an empty packet follows.
	req->zero = value < w_length && value % gadget->ep0->maxpacket == 0;
	// GFP_ATOMIC because setup may be called in an interrupt, where sleeping is not allowed.
	value = usb_ep_queue(gadget->ep0, req, GFP_ATOMIC);
	if (value < 0) {
		dev_err(&gadget->dev, "usb_ep_queue returned %d\n", value);
		req->status = 0;
	}
	return value;
}

static void dds_gadget_disconnect(struct usb_gadget *gadget)
{
	struct dds_dev *dev = get_gadget_data(gadget);
	unsigned long flags;

	spin_lock_irqsave(&dev->lock, flags);
	dev->online = 0;
	spin_unlock_irqrestore(&dev->lock, flags);
	// From configuration 1 this sets the error flag and wakes the reader, so the program has to
	// open the node again. A reset before the host configures the device returns early there and
	// leaves error as it was.
	set_configuration(dev, 0);
	/* also when the configuration was 0 already */
	dds_drop_unread(dev, 0);
}

static void dds_gadget_unbind(struct usb_gadget *gadget)
{
	struct dds_dev *dev = get_gadget_data(gadget);
	struct usb_request *req;
	unsigned long flags;

	// Disabling the endpoints of a configured device brings queued requests back to the lists,
	// where the loops below free them.
	set_configuration(dev, 0);
	set_gadget_data(gadget, NULL);

	/*
	 * Completed OUT requests and the one being read belong to this
	 * binding's endpoint too: a later binding must not see them.
	 */
	dds_drop_unread(dev, 1);
	spin_lock_irqsave(&dev->lock, flags);
	while (!list_empty(&dev->rx_reqs)) {
		req = list_first_entry(&dev->rx_reqs, struct usb_request, list);
		list_del(&req->list);
		dds_req_free(dev->out_ep, req);
	}
	while (!list_empty(&dev->tx_reqs)) {
		req = list_first_entry(&dev->tx_reqs, struct usb_request, list);
		list_del(&req->list);
		dds_req_free(dev->in_ep, req);
	}
	// NULL when bind calls this because the ep0 request could not be allocated.
	if (dev->req) {
		dds_req_free(gadget->ep0, dev->req);
		dev->req = NULL;
	}
	dev->online = 0;
	dev->error = 1;
	spin_unlock_irqrestore(&dev->lock, flags);

	wake_up_interruptible(&dev->rx_wait);
	wake_up_interruptible(&dev->tx_wait);
}

static int dds_gadget_bind(DDS_BIND_ARGS)
{
	struct dds_dev *dev = the_dev;
	struct usb_request *req;

	dev->gadget = gadget;
	set_gadget_data(gadget, dev);

	usb_ep_autoconfig_reset(gadget);
	dev->in_ep = usb_ep_autoconfig(gadget, &fs_in_desc);
	if (!dev->in_ep)
		goto autoconf_fail;
	dev->in_ep->driver_data = dev;		/* claim */
	dev->out_ep = usb_ep_autoconfig(gadget, &fs_out_desc);
	if (!dev->out_ep)
		goto autoconf_fail;
	dev->out_ep->driver_data = dev;		/* claim */

	// Done after the autoconfiguration, which is what puts the chosen endpoint numbers in the
	// full-speed descriptors.
	hs_in_desc.bEndpointAddress = fs_in_desc.bEndpointAddress;
	hs_out_desc.bEndpointAddress = fs_out_desc.bEndpointAddress;

	req = dds_req_alloc(dev->out_ep, DDS_OUT_LEN);
	if (req) {
		req->complete = rx_complete;
		req_put(dev, &dev->rx_reqs, req);
	}
	if (req) {
		req = dds_req_alloc(dev->in_ep, DDS_IN_LEN);
		if (req) {
			req->complete = tx_complete;
			req_put(dev, &dev->tx_reqs, req);
		}
	}
	if (!req)
		printk(KERN_ERR "dds_bind() could not allocate requests\n");

	dev->req = dds_req_alloc(gadget->ep0, DDS_EP0_BUFSIZ);
	if (!dev->req) {
		dds_gadget_unbind(gadget);
		return -ENOMEM;
	}
	dev->req->complete = dds_setup_complete;

	// Taken from the controller at bind, and needed before the host reads its first descriptor.
	device_desc.bMaxPacketSize0 = gadget->ep0->maxpacket;
	dev_qualifier.bMaxPacketSize0 = gadget->ep0->maxpacket;

	/* refused by controllers that cannot tell */
	usb_gadget_set_selfpowered(gadget);
	return 0;

autoconf_fail:
	dev_err(&gadget->dev, "can't autoconfigure on %s\n", gadget->name);
	set_gadget_data(gadget, NULL);
	return -ENODEV;
}

// Disconnect and bus reset share one handler: after either, the host has to configure the device
// again.
static struct usb_gadget_driver dds_gadget_driver = {
	.function	= DDS_FUNCTION,
	.DDS_SPEED_FIELD = USB_SPEED_HIGH,
	DDS_BIND_OP(dds_gadget_bind)
	.unbind		= dds_gadget_unbind,
	.setup		= dds_gadget_setup,
	.disconnect	= dds_gadget_disconnect,
	DDS_RESET_OP(dds_gadget_disconnect)
	.driver		= {
		.name	= DDS_NODE_NAME,
		.owner	= THIS_MODULE,
	},
};

/*-------------------------------------------------------------------------*/

static int dds_open(struct inode *ip, struct file *fp)
{
	struct dds_dev *dev = the_dev;
	unsigned long flags;

	if (dds_lock(&dev->open_excl))
		return -EBUSY;
	fp->private_data = dev;

	/* no reader while nobody holds the node: the one being read goes too */
	dds_drop_unread(dev, 1);
	spin_lock_irqsave(&dev->lock, flags);
	// This is how the program recovers from -EIO. If the device is not configured at that point,
	// the next read waits until it is.
	dev->error = 0;
	spin_unlock_irqrestore(&dev->lock, flags);
	return 0;
}

static int dds_release(struct inode *ip, struct file *fp)
{
	struct dds_dev *dev = fp->private_data;

	// An OUT request still queued stays at the controller; what it brings before the next open is
	// dropped by that open.
	dds_unlock(&dev->open_excl);
	return 0;
}

static ssize_t dds_read(struct file *fp, char __user *buf, size_t count,
			loff_t *pos)
{
	struct dds_dev *dev = fp->private_data;
	struct usb_request *req;
	// A read returns the whole count or none of it: if 100 bytes are wanted and the PC sends 60,
	// it returns 0 after the silence.
	ssize_t r = count;
	size_t xfer;
	long ret;

	if (dds_lock(&dev->read_excl))
		return -EBUSY;

	/* the PC may configure us at any time: no limit */
	ret = wait_event_interruptible(dev->rx_wait,
				       dev->online || dev->error);
	if (ret < 0) {
		r = -ERESTARTSYS;
		goto done;
	}
	// Tested after the wait, so even an empty read waits until the device is configured or an
	// error is set.
	if (count == 0) {
		r = 0;
		goto done;
	}
	if (dev->error) {
		r = -EIO;
		goto done;
	}

	while (count > 0) {
		/* keep the OUT endpoint armed */
		while ((req = req_get(dev, &dev->rx_reqs))) {
			req->length = DDS_OUT_LEN;
			ret = usb_ep_queue(dev->out_ep, req, GFP_KERNEL);
			if (ret < 0) {
				dds_set_error(dev);
				req_put(dev, &dev->rx_reqs, req);
				r = -EIO;
				goto done;
			}
		}

		// What is left of a transfer is kept between calls: with 100 bytes received, a read of 60
		// leaves 40, which the next read gets first.
		if (dev->rx_left) {
			xfer = min_t(size_t, count, dev->rx_left);
			if (copy_to_user(buf, dev->rx_cur->buf + dev->rx_pos,
					 xfer)) {
				r = -EFAULT;
				goto done;
			}
			buf += xfer;
			count -= xfer;
			dev->rx_pos += xfer;
			dev->rx_left -= xfer;
			if (!dev->rx_left) {
				// Goes back to the idle list only after its last byte is copied. With the one OUT
				// request of bind, nothing is queued for the PC's next transfer until then.
				req_put(dev, &dev->rx_reqs, dev->rx_cur);
				dev->rx_cur = NULL;
			}
		} else {
			// The time starts anew with each wait, so it limits the silence between transfers and
			// not the length of the read.
			ret = wait_event_interruptible_timeout(dev->rx_wait,
				!list_empty(&dev->rx_done) || dev->error,
				msecs_to_jiffies(DDS_READ_TIMEOUT_MS));
			if (ret < 0) {
				r = -ERESTARTSYS;
				goto done;
			}
			/* a short transfer and then silence: the bytes are lost */
			if (ret == 0) {
				r = 0;
				goto done;
			}
			if (dev->error) {
				r = -EIO;
				goto done;
			}
			req = req_get(dev, &dev->rx_done);
			// The wake-up and the taking are separate steps, and a change of configuration can
			// empty the list in between; the loop then tries again.
			if (!req)
				continue;
			if (!req->actual) {
				/* zero-length transfer: queue it again */
				req_put(dev, &dev->rx_reqs, req);
			} else {
				dev->rx_cur = req;
				dev->rx_pos = 0;
				dev->rx_left = req->actual;
			}
		}

		// An error that came during the copy makes the read fail even if the count has just
		// reached 0.
		if (dev->error) {
			r = -EIO;
			goto done;
		}
	}

done:
	dds_unlock(&dev->read_excl);
	return r;
}

static ssize_t dds_write(struct file *fp, const char __user *buf,
			 size_t count, loff_t *pos)
{
	struct dds_dev *dev = fp->private_data;
	struct usb_request *req;
	ssize_t r = count;
	size_t size;
	long ret;

	if (dds_lock(&dev->write_excl))
		return -EBUSY;

	if (count == 0) {
		r = 0;
		goto done;
	}
	if (dev->error) {
		r = -EIO;
		goto done;
	}

	while (count > 0) {
		req = req_get(dev, &dev->tx_reqs);
		if (!req) {
			// The condition takes the request itself, so there is no gap between seeing one and
			// owning it. If error ends the wait, req stays NULL, hence the test further down.
			ret = wait_event_interruptible_timeout(dev->tx_wait,
				(req = req_get(dev, &dev->tx_reqs)) ||
				dev->error, DDS_WRITE_TIMEOUT);
			// 0 means that the time ran out and a negative value that a signal came. Both leave
			// the error set, so later writes fail until the node is opened again.
			if (ret <= 0) {
				/* the PC does not collect: give up the FIFO */
				usb_ep_fifo_flush(dev->in_ep);
				usb_ep_clear_halt(dev->in_ep);
				dds_set_error(dev);
				r = ret < 0 ? -ERESTARTSYS : 0;
				goto done;
			}
		}
		if (dev->error) {
			if (req)
				req_put(dev, &dev->tx_reqs, req);
			r = -EIO;
			goto done;
		}

		size = min_t(size_t, count, DDS_IN_LEN);
		if (copy_from_user(req->buf, buf, size)) {
			req_put(dev, &dev->tx_reqs, req);
			r = -EFAULT;
			goto done;
		}
		req->length = size;
		/* may complete at once: req is not ours after this */
		ret = usb_ep_queue(dev->in_ep, req, GFP_KERNEL);
		// A request that was refused gets no completion, so it is put back here; an accepted one
		// comes back through tx_complete.
		if (ret < 0) {
			dds_set_error(dev);
			usb_ep_fifo_flush(dev->in_ep);
			req_put(dev, &dev->tx_reqs, req);
			r = -EIO;
			goto done;
		}
		// A piece is counted when it is queued, not when the PC has it. If the transfer of the
		// last piece fails later, this call may have returned the full count already, and the next
		// one gets -EIO.
		buf += size;
		count -= size;
	}

done:
	dds_unlock(&dev->write_excl);
	return r;
}

static const struct file_operations dds_fops = {
	.owner		= THIS_MODULE,
	.open		= dds_open,
	.release	= dds_release,
	.read		= dds_read,
	.write		= dds_write,
};

static struct miscdevice dds_misc = {
	.minor		= MISC_DYNAMIC_MINOR,
	.name		= DDS_NODE_NAME,
	.fops		= &dds_fops,
};

/*-------------------------------------------------------------------------*/

static int __init dds_init(void)
{
	int misc_ok = 0;
	int ret;

	printk(KERN_INFO "DDS COMM driver\n");

	the_dev = kzalloc(sizeof(*the_dev), GFP_KERNEL);
	if (!the_dev)
		return -ENOMEM;

	spin_lock_init(&the_dev->lock);
	init_waitqueue_head(&the_dev->rx_wait);
	init_waitqueue_head(&the_dev->tx_wait);
	INIT_LIST_HEAD(&the_dev->tx_reqs);
	INIT_LIST_HEAD(&the_dev->rx_reqs);
	INIT_LIST_HEAD(&the_dev->rx_done);
	atomic_set(&the_dev->open_excl, 0);
	atomic_set(&the_dev->read_excl, 0);
	atomic_set(&the_dev->write_excl, 0);

	// From here a program can open the node, so the lock, queues and lists have to be ready.
	ret = misc_register(&dds_misc);
	if (ret)
		goto fail;
	misc_ok = 1;

	// The kernel may call bind before this returns, and bind uses the_dev and its lists.
	ret = dds_register_gadget(&dds_gadget_driver);
	if (ret)
		goto fail;
	return 0;

fail:
	// The node goes before the memory that its operations use.
	if (misc_ok)
		misc_deregister(&dds_misc);
	kfree(the_dev);
	the_dev = NULL;
	printk(KERN_ERR "COMM gadget driver failed to initialize\n");
	return ret;
}
module_init(dds_init);

static void __exit dds_exit(void)
{
	printk(KERN_INFO "dds_exit\n");
	// Unregistering a bound driver runs unbind, which still needs the_dev to free the requests, so
	// the memory is freed last.
	usb_gadget_unregister_driver(&dds_gadget_driver);
	misc_deregister(&dds_misc);
	kfree(the_dev);
	the_dev = NULL;
}
module_exit(dds_exit);

MODULE_DESCRIPTION("DDS COMM Driver");
MODULE_VERSION("1.0");
MODULE_LICENSE("GPL");
