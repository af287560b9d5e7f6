package p;

// The superclass of GoneSub, whose constructor takes an int in both versions.
public class GoneBase {
  GoneBase(int n) {}

  GoneBase() {}
}
