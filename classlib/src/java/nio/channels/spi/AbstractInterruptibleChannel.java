package java.nio.channels.spi;

import java.io.IOException;
import java.nio.channels.AsynchronousCloseException;
import java.nio.channels.Channel;
import java.nio.channels.ClosedByInterruptException;
import java.nio.channels.InterruptibleChannel;

/**
 * The closing and interrupt protocol of interruptible channels: an operation runs between
 * begin and end. A thread that enters an operation while interrupted closes the channel, and
 * its end throws ClosedByInterruptException; an operation that did not complete because
 * another thread closed the channel ends in AsynchronousCloseException.
 */
public abstract class AbstractInterruptibleChannel implements Channel, InterruptibleChannel {
  private final Object closeLock = new Object();
  private volatile boolean closed;
  private volatile Thread interrupted;

  protected AbstractInterruptibleChannel() {}

  @Override
  public final void close() throws IOException {
    synchronized (closeLock) {
      if (closed) {
        return;
      }
      closed = true;
      implCloseChannel();
    }
  }

  protected abstract void implCloseChannel() throws IOException;

  @Override
  public final boolean isOpen() {
    return !closed;
  }

  protected final void begin() {
    Thread me = Thread.currentThread();
    if (me.isInterrupted()) {
      interrupted = me;
      try {
        close();
      } catch (IOException x) {
        // The interrupt closes the channel; a failing close has nobody to tell.
      }
    }
  }

  protected final void end(boolean completed) throws AsynchronousCloseException {
    Thread me = Thread.currentThread();
    if (interrupted == me) {
      interrupted = null;
      throw new ClosedByInterruptException();
    }
    if (!completed && closed) {
      throw new AsynchronousCloseException();
    }
  }
}
