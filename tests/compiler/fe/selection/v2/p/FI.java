package p;
public interface FI { String f = "p/FI.f"; }
