package java.lang.ref;

/** A reference enqueued after its referent has been finalized; get always answers null. */
public class PhantomReference<T> extends Reference<T> {
  public PhantomReference(T referent, ReferenceQueue<? super T> q) {
    super(referent, q);
  }

  @Override
  public T get() {
    return null;
  }
}
