package s;

// Second version, served first: a second default of the same method.
public interface Two {
  default int both() {
    return 2;
  }
}
