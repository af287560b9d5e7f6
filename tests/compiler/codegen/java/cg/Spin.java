package cg;

// Loops that never end: each reaches a safepoint poll on its backward branch
// or switch.
public class Spin {
  static void forever() {
    while (true) {}
  }

  static int backward(int n) {
    int i = 0;
    while (true) {
      i += n;
      if (i == 7) n = -n;
    }
  }

  static int switching(int n) {
    int acc = 0;
    while (true) {
      switch (acc & 3) {
        case 0: acc += n; break;
        case 1: acc ^= 6; break;
        case 2: acc -= 1; break;
        default: acc += 2;
      }
    }
  }
}
