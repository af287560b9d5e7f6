package shapes;

// The version Constants is compiled against: no field is a constant
// expression, so its readers use getstatic.
public interface IV {
  int I = Integer.parseInt("1");
  long J = Long.parseLong("2");
  char C = "c".charAt(0);
  double D = Double.parseDouble("3");
  String T = String.valueOf("old");
}
