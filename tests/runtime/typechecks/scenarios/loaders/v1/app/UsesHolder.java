package app;

import lib.*;

// Uses Holder's members; the driver loads it through its own loader too.
public class UsesHolder implements Site {
  public Object apply(int site) {
    switch (site) {
      case 1: return new Box().getClass().getName();
      case 2: return Holder.box.getClass().getName();
      case 3: return Holder.get().getClass().getName();
      case 4: return Holder.take(null);
      case 5: return Holder.name;
      default: return null;
    }
  }
}
