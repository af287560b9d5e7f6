package java.lang;

import java.io.PrintStream;
import java.io.PrintWriter;
import java.io.Serializable;

/** The superclass of everything that can be thrown. */
public class Throwable implements Serializable {
  private static final StackTraceElement[] NO_FRAMES = new StackTraceElement[0];
  private static final Throwable[] NO_SUPPRESSED = new Throwable[0];

  // The kernel reads detailMessage and cause at fixed offsets (the first two
  // instance fields): keep them first.
  private String detailMessage;

  /** The cause; the throwable itself while no cause has been set. */
  private Throwable cause = this;

  /** The kernel's record of the frames captured by fillInStackTrace. */
  private transient Object backtrace;

  private StackTraceElement[] stackTrace = NO_FRAMES;

  /** Null while suppression is disabled. */
  private Throwable[] suppressed = NO_SUPPRESSED;
  private int suppressedCount;

  public Throwable() {
    fillInStackTrace();
  }

  public Throwable(String message) {
    fillInStackTrace();
    detailMessage = message;
  }

  public Throwable(String message, Throwable cause) {
    fillInStackTrace();
    detailMessage = message;
    this.cause = cause;
  }

  public Throwable(Throwable cause) {
    fillInStackTrace();
    detailMessage = cause == null ? null : cause.toString();
    this.cause = cause;
  }

  protected Throwable(String message, Throwable cause, boolean enableSuppression,
      boolean writableStackTrace) {
    if (writableStackTrace) {
      fillInStackTrace();
    } else {
      stackTrace = null;
    }
    detailMessage = message;
    this.cause = cause;
    if (!enableSuppression) {
      suppressed = null;
    }
  }

  public String getMessage() {
    return detailMessage;
  }

  public String getLocalizedMessage() {
    return getMessage();
  }

  public synchronized Throwable getCause() {
    return cause == this ? null : cause;
  }

  public synchronized Throwable initCause(Throwable cause) {
    if (this.cause != this) {
      throw new IllegalStateException(
          "Can't overwrite cause with " + (cause == null ? "a null" : cause.toString()), this);
    }
    if (cause == this) {
      throw new IllegalArgumentException("Self-causation not permitted", this);
    }
    this.cause = cause;
    return this;
  }

  @Override
  public String toString() {
    String name = getClass().getName();
    String message = getLocalizedMessage();
    return message != null ? name + ": " + message : name;
  }

  public synchronized Throwable fillInStackTrace() {
    if (stackTrace != null || backtrace != null) {
      fillInStackTrace(0);
      stackTrace = NO_FRAMES;
    }
    return this;
  }

  /** Records the current thread's frames in backtrace (supplied by the kernel). */
  private native Throwable fillInStackTrace(int dummy);

  /** The number of frames that backtrace records (supplied by the kernel). */
  private native int getStackTraceDepth();

  /** Frame index of backtrace as an element (supplied by the kernel). */
  private native StackTraceElement getStackTraceElement(int index);

  public StackTraceElement[] getStackTrace() {
    return ourStackTrace().clone();
  }

  private synchronized StackTraceElement[] ourStackTrace() {
    if (stackTrace == NO_FRAMES && backtrace != null) {
      int depth = getStackTraceDepth();
      StackTraceElement[] frames = new StackTraceElement[depth];
      for (int i = 0; i < depth; i++) {
        frames[i] = getStackTraceElement(i);
      }
      stackTrace = frames;
      backtrace = null;
    } else if (stackTrace == null) {
      return NO_FRAMES;
    }
    return stackTrace;
  }

  public void setStackTrace(StackTraceElement[] stackTrace) {
    StackTraceElement[] copy = stackTrace.clone();
    for (int i = 0; i < copy.length; i++) {
      if (copy[i] == null) {
        throw new NullPointerException("stackTrace[" + i + "]");
      }
    }
    synchronized (this) {
      if (this.stackTrace == null && backtrace == null) {
        return;
      }
      this.stackTrace = copy;
      backtrace = null;
    }
  }

  public final synchronized void addSuppressed(Throwable exception) {
    if (exception == this) {
      throw new IllegalArgumentException("Self-suppression not permitted", exception);
    }
    if (exception == null) {
      throw new NullPointerException("Cannot suppress a null exception.");
    }
    if (suppressed == null) {
      return;
    }
    if (suppressedCount == suppressed.length) {
      Throwable[] grown = new Throwable[suppressedCount * 2 + 1];
      System.arraycopy(suppressed, 0, grown, 0, suppressedCount);
      suppressed = grown;
    }
    suppressed[suppressedCount++] = exception;
  }

  public final synchronized Throwable[] getSuppressed() {
    if (suppressed == null || suppressedCount == 0) {
      return NO_SUPPRESSED;
    }
    Throwable[] copy = new Throwable[suppressedCount];
    System.arraycopy(suppressed, 0, copy, 0, suppressedCount);
    return copy;
  }

  public void printStackTrace() {
    printStackTrace(System.err);
  }

  public void printStackTrace(PrintStream s) {
    synchronized (s) {
      printTrace(s);
    }
  }

  public void printStackTrace(PrintWriter s) {
    synchronized (s) {
      printTrace(s);
    }
  }

  /** Prints a line to s, a PrintStream or a PrintWriter. */
  private static void line(Object s, String text) {
    if (s instanceof PrintStream) {
      ((PrintStream) s).println(text);
    } else {
      ((PrintWriter) s).println(text);
    }
  }

  /** Prints the trace to s, a PrintStream or a PrintWriter whose lock the caller holds. */
  private void printTrace(Object s) {
    // The throwables printed so far, in an array the nested prints may replace by a larger
    // one.
    Throwable[][] seen = {new Throwable[8]};
    seen[0][0] = this;
    line(s, String.valueOf(this));
    StackTraceElement[] frames = ourStackTrace();
    for (StackTraceElement frame : frames) {
      line(s, "\tat " + frame);
    }
    int seenCount = 1;
    for (Throwable t : getSuppressed()) {
      seenCount = t.printEnclosed(s, frames, "Suppressed: ", "\t", seen, seenCount);
    }
    Throwable c = getCause();
    if (c != null) {
      c.printEnclosed(s, frames, "Caused by: ", "", seen, seenCount);
    }
  }

  /**
   * Prints this throwable as the cause or a suppressed exception of another whose frames are
   * enclosing; frames shared at the end are folded into "... n more". Answers the new number of
   * throwables seen (a throwable met twice prints as a circular reference). seen[0] holds them;
   * a larger array replaces it when it is full.
   */
  private int printEnclosed(Object s, StackTraceElement[] enclosing, String caption,
      String prefix, Throwable[][] seen, int seenCount) {
    for (int i = 0; i < seenCount; i++) {
      if (seen[0][i] == this) {
        line(s, prefix + caption + "[CIRCULAR REFERENCE: " + this + "]");
        return seenCount;
      }
    }
    if (seenCount == seen[0].length) {
      Throwable[] grown = new Throwable[seenCount * 2];
      System.arraycopy(seen[0], 0, grown, 0, seenCount);
      seen[0] = grown;
    }
    seen[0][seenCount++] = this;
    StackTraceElement[] frames = ourStackTrace();
    int mine = frames.length - 1;
    int theirs = enclosing.length - 1;
    // Frames shared with the enclosing trace (equal from the outermost on) fold.
    while (mine >= 0 && theirs >= 0 && frames[mine].equals(enclosing[theirs])) {
      mine--;
      theirs--;
    }
    int shared = frames.length - 1 - mine;
    line(s, prefix + caption + this);
    for (int i = 0; i <= mine; i++) {
      line(s, prefix + "\tat " + frames[i]);
    }
    if (shared != 0) {
      line(s, prefix + "\t... " + shared + " more");
    }
    for (Throwable t : getSuppressed()) {
      seenCount = t.printEnclosed(s, frames, "Suppressed: ", prefix + "\t", seen, seenCount);
    }
    Throwable c = getCause();
    if (c != null) {
      seenCount = c.printEnclosed(s, frames, "Caused by: ", prefix, seen, seenCount);
    }
    return seenCount;
  }
}
