package shapes;

// Recompiled alone: an interface's constants.
public interface IV {
  int I = 321;
  long J = -654L;
  char C = 'z';
  double D = 0.5;
  String T = "itext";
}
