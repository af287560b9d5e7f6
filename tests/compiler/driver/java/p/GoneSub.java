package p;

// The first version, with the constructor that Linker calls.
public class GoneSub extends GoneBase {
  GoneSub(int n) {
    super(n);
  }
}
