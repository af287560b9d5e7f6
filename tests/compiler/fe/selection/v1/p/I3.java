package p;
public interface I3 extends I1 { }
