"""A TCP proxy on loopback that delays every chunk by half the round-trip time in each direction, so
a loopback connection behaves like a link with that RTT (the kernel here has no netem). Bandwidth is
not limited; the TCP connect itself is not delayed."""

import asyncio
import socket
import threading


async def _pump(reader, writer, delay):
    """Copies reader to writer, each chunk leaving `delay` seconds after it arrived, in order."""
    loop = asyncio.get_running_loop()
    queue = asyncio.Queue()

    async def send():
        while True:
            due, data = await queue.get()
            if data is None:
                break
            wait = due - loop.time()
            if wait > 0:
                await asyncio.sleep(wait)
            writer.write(data)
            await writer.drain()
        writer.close()

    sender = asyncio.ensure_future(send())
    try:
        while True:
            data = await reader.read(65536)
            if not data:
                break
            queue.put_nowait((loop.time() + delay, data))
    except (ConnectionError, OSError):
        pass
    queue.put_nowait((loop.time() + delay, None))
    try:
        await sender
    except (ConnectionError, OSError):
        pass


def _no_delay(writer):
    sock = writer.get_extra_info("socket")
    if sock is not None:
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)


class DelayProxy:
    """Listens on 127.0.0.1:<port> and forwards to target_host:target_port with `rtt_ms` added."""

    def __init__(self, target_host, target_port, rtt_ms):
        self.target = (target_host, target_port)
        self.delay = rtt_ms / 2000.0
        self.port = None
        self._ready = threading.Event()
        self._loop = None
        threading.Thread(target=self._run, daemon=True).start()
        self._ready.wait()

    def _run(self):
        self._loop = asyncio.new_event_loop()
        server = self._loop.run_until_complete(asyncio.start_server(self._connection, "127.0.0.1", 0))
        self.port = server.sockets[0].getsockname()[1]
        self._ready.set()
        self._loop.run_forever()

    async def _connection(self, client_reader, client_writer):
        try:
            server_reader, server_writer = await asyncio.open_connection(*self.target)
        except OSError:
            client_writer.close()
            return
        _no_delay(client_writer)
        _no_delay(server_writer)
        await asyncio.gather(_pump(client_reader, server_writer, self.delay),
                             _pump(server_reader, client_writer, self.delay))
