package java.util.concurrent;

/** Thrown to a thread waiting at a barrier that is broken, or that breaks while it waits. */
public class BrokenBarrierException extends Exception {
  private static final long serialVersionUID = 7117394618823254244L;

  public BrokenBarrierException() {}

  public BrokenBarrierException(String message) {
    super(message);
  }
}
