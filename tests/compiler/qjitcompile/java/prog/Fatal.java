package prog;

public class Fatal extends Worst {
  int extra;
}
