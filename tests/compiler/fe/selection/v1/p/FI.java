package p;
public interface FI { }
