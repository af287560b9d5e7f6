package java.lang.ref;

/** The base of the references that implement finalization. */
class FinalReference<T> extends Reference<T> {
  public FinalReference(T referent, ReferenceQueue<? super T> q) {
    super(referent, q);
  }
}
