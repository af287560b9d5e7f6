package java.lang.ref;

// A stand-in with the shape a reference class's layout rests on: the
// referent is the first reference field.
public abstract class Reference<T> {
  T referent;
  Reference<?> next;

  Reference(T referent) {
    this.referent = referent;
  }
}
