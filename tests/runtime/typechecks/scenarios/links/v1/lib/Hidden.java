package lib;

class Hidden {
  int n;
}
