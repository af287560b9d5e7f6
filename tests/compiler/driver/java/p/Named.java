package p;

// An interface with a default method.
public interface Named {
  default int tag() {
    return 7;
  }
}
