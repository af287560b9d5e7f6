package p;

import java.lang.ref.WeakReference;

// A reference class with fields of its own: its reference-field list starts
// at the referent.
public class Weakish extends WeakReference<Object> {
  Object extra;
  int count;

  public Weakish(Object referent, Object extra) {
    super(referent);
    this.extra = extra;
  }
}
