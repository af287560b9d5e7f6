package p;

// The second version: only the superclass has the constructor taking an int.
public class GoneSub extends GoneBase {
  GoneSub() {}
}
